// Statements whose one memo is as long as a whole statement: letters beyond
// ASCII (with or without the Windows-1252 punctuation of bytes 0x80-0x9F
// and no-break spaces), random words of letters, digits and punctuation, or
// one unbroken word; quoted with doubled quotes or not; in 8 bits, UTF-8 or
// UTF-16; under a header between two ordinary rows, or as a statement's
// only row. Tests convert small forms of them; the benchmarks large ones.
#pragma once

#include "platform/Encoding.h"
#include "platform/UString.h"

#include <cstdint>
#include <string>

namespace kestrow::testing::hostile {

enum class MemoWords {
  Latin,          // words of letters beyond ASCII (é, ü, ß ...) and ASCII letters
  LatinControls,  // the same with the page's punctuation (€, “ ” …) and no-break spaces
  Random,         // words of ASCII letters, digits and punctuation
  Unbroken,       // Latin with no blank anywhere: one word
};

enum class MemoShape {
  Plain,          // a field as it is, between two ordinary rows
  DoubledQuotes,  // quoted, with a doubled quote every 1,000 characters
  OnlyRow,        // the statement's only line, without a header
};

enum class MemoEncoding { Cp1252, Utf8, Utf16 };

// length characters of memo text, the same for the same arguments.
inline UString MemoText(MemoWords words, size_t length, uint32_t seed = 1) {
  static constexpr std::u16string_view kLatin = u"éèêëàâäçîïôöùûüÿñßÉÈÜÖÄÅØæøå";
  static constexpr std::u16string_view kAscii = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static constexpr std::u16string_view kControls = u"€‚„…†‰Š‹Œ‘’“”•–—™šœŸ\u00A0\u00A0";
  static constexpr std::u16string_view kRandom =
      u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-#/*&'!?:()";
  uint32_t state = seed * 2654435761u + 12345;
  auto next = [&](uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  UString out;
  out.reserve(length);
  while (out.size() < length) {
    const uint32_t letters = 2 + next(8);
    for (uint32_t k = 0; k < letters && out.size() < length; ++k) {
      switch (words) {
        case MemoWords::Latin:
        case MemoWords::Unbroken:
          out += next(3) == 0 ? kAscii[next(kAscii.size())] : kLatin[next(kLatin.size())];
          break;
        case MemoWords::LatinControls: {
          const uint32_t pick = next(4);
          out += pick == 0 ? kControls[next(kControls.size())]
                           : pick == 1 ? kAscii[next(kAscii.size())] : kLatin[next(kLatin.size())];
          break;
        }
        case MemoWords::Random: out += kRandom[next(kRandom.size())]; break;
      }
    }
    if (words != MemoWords::Unbroken && out.size() < length) out += u' ';
  }
  return out;
}

// A statement of the memo in the shape, as text (CR LF lines).
inline UString MemoStatement(const UString& memo, MemoShape shape) {
  UString field;
  if (shape == MemoShape::DoubledQuotes) {
    field.reserve(memo.size() + memo.size() / 500 + 2);
    field += u'"';
    for (size_t i = 0; i < memo.size(); ++i) field += i % 1000 == 999 ? UString(u"\"\"") : UString(1, memo[i]);
    field += u'"';
  } else {
    field = memo;
  }
  const UString row = u"01/03/2024," + field + u",-2.00\r\n";
  if (shape == MemoShape::OnlyRow) return row;
  return u"Date,Description,Amount\r\n01/02/2024,COFFEE,-4.50\r\n" + row + u"01/04/2024,TEA,-1.75\r\n";
}

// The statement's bytes in the encoding, with a byte-order mark for the
// Unicode ones.
inline std::string MemoStatementBytes(const UString& text, MemoEncoding encoding) {
  std::string out;
  if (encoding == MemoEncoding::Utf16) {
    out.reserve(2 + 2 * text.size());
    out += "\xFF\xFE";
    for (char16_t c : text) {
      out += static_cast<char>(c & 0xFF);
      out += static_cast<char>(c >> 8);
    }
    return out;
  }
  const Encoding page = encoding == MemoEncoding::Utf8 ? Encoding::UTF8() : Encoding::FromCodePage(1252);
  const std::vector<uint8_t> preamble = page.Preamble();
  const std::vector<uint8_t> body = page.Encode(text);
  out.reserve(preamble.size() + body.size());
  out.append(preamble.begin(), preamble.end());
  out.append(body.begin(), body.end());
  return out;
}

// The statement of a memo of length characters, as bytes.
inline std::string LongMemo(MemoWords words, MemoShape shape, MemoEncoding encoding, size_t length) {
  return MemoStatementBytes(MemoStatement(MemoText(words, length), shape), encoding);
}

}  // namespace kestrow::testing::hostile
