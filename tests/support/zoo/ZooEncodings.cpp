/*
 * Turns the zoo's UTF-8 text into the byte forms its statements are written in. CodePoints decodes
 * the text into code points once. Each encoder walks that list, either writing UTF-16
 * little-endian units or looking each character up in a single-byte code page. The code-page
 * encoders return false at the first character the page lacks.
 */
#include "tests/support/zoo/ZooEncodings.h"

#include <algorithm>
#include <iterator>

namespace kestrow::testing::zoo {

// Empty text counts as ASCII. Any byte with the high bit set makes the result false, and every
// byte of a multi-byte UTF-8 sequence has that bit set.
bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length, and the mask keeps its payload bits. For 0xC3 0xA9
    // the length is 2, cp starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    // A sequence cut short by the end of the text takes only the bytes present. i still jumps past
    // the end, which ends the loop.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    points.push_back(cp);
    i += static_cast<size_t>(length);
  }
  return points;
}

std::vector<uint8_t> EncodeUtf16(const std::string& utf8, bool withMark) {
  std::vector<uint8_t> bytes;
  if (withMark) bytes = {0xFF, 0xFE};
  auto unit = [&](char32_t u) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  };
  for (char32_t cp : CodePoints(utf8)) {
    // A code point above the basic plane becomes a surrogate pair. For 0x1F600, less 0x10000 is
    // 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00, written as 3D D8 00 DE.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return bytes;
}

bool EncodeWindows1252(const std::string& utf8, std::vector<uint8_t>& bytes) {
  // The page's characters in 0x80-0x9F; the rest of 0xA0-0xFF is Latin-1.
  static const char32_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  // Because bytes is cleared first, on false it holds only the prefix written before the character
  // that had no place.
  bytes.clear();
  for (char32_t cp : CodePoints(utf8)) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      bytes.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    // Index i of the table stands for byte 0x80 + i. Zero entries are holes that no character
    // matches, and a code point in 0x80-0x9F itself matches nothing, so it fails.
    int found = -1;
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == cp && cp != 0) found = i;
    if (found < 0) return false;
    bytes.push_back(static_cast<uint8_t>(0x80 + found));
  }
  return true;
}

bool EncodeWindows1250(const std::string& utf8, std::vector<uint8_t>& bytes) {
  // The page's bytes above 0x7F for the characters the tables hold.
  static const struct {
    char32_t cp;
    uint8_t byte;
  } kPage[] = {
      {0x20AC, 0x80}, {0x201E, 0x84}, {0x2026, 0x85}, {0x0160, 0x8A}, {0x015A, 0x8C}, {0x0164, 0x8D},
      {0x017D, 0x8E}, {0x0179, 0x8F}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94},
      {0x2013, 0x96}, {0x2014, 0x97}, {0x0161, 0x9A}, {0x015B, 0x9C}, {0x0165, 0x9D}, {0x017E, 0x9E},
      {0x017A, 0x9F}, {0x00A0, 0xA0}, {0x0141, 0xA3}, {0x0104, 0xA5}, {0x00A7, 0xA7}, {0x00B0, 0xB0},
      {0x0142, 0xB3}, {0x00B7, 0xB7}, {0x0105, 0xB9}, {0x017B, 0xAF}, {0x017C, 0xBF}, {0x00C1, 0xC1},
      {0x00C4, 0xC4}, {0x0106, 0xC6}, {0x00C7, 0xC7}, {0x010C, 0xC8}, {0x00C9, 0xC9}, {0x0118, 0xCA},
      {0x011A, 0xCC}, {0x00CD, 0xCD}, {0x010E, 0xCF}, {0x0143, 0xD1}, {0x0147, 0xD2}, {0x00D3, 0xD3},
      {0x0150, 0xD5}, {0x00D6, 0xD6}, {0x0158, 0xD8}, {0x016E, 0xD9}, {0x00DA, 0xDA}, {0x0170, 0xDB},
      {0x00DC, 0xDC}, {0x00DD, 0xDD}, {0x00DF, 0xDF}, {0x00E1, 0xE1}, {0x00E4, 0xE4}, {0x0107, 0xE6},
      {0x00E7, 0xE7}, {0x010D, 0xE8}, {0x00E9, 0xE9}, {0x0119, 0xEA}, {0x011B, 0xEC}, {0x00ED, 0xED},
      {0x010F, 0xEF}, {0x0144, 0xF1}, {0x0148, 0xF2}, {0x00F3, 0xF3}, {0x0151, 0xF5}, {0x00F6, 0xF6},
      {0x0159, 0xF8}, {0x016F, 0xF9}, {0x00FA, 0xFA}, {0x0171, 0xFB}, {0x00FC, 0xFC}, {0x00FD, 0xFD},
  };
  bytes.clear();
  for (char32_t cp : CodePoints(utf8)) {
    if (cp < 0x80) {
      bytes.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    // Only ASCII passes through unchanged; every other character, Latin-1 letters included, must
    // be listed. The search is by code point, so the table's order does not matter.
    const auto* it = std::find_if(std::begin(kPage), std::end(kPage), [&](const auto& e) { return e.cp == cp; });
    if (it == std::end(kPage)) return false;
    bytes.push_back(it->byte);
  }
  return true;
}

}  // namespace kestrow::testing::zoo
