#include "platform/Encoding.h"
#include "platform/CharScan.h"
#include "platform/Latin1.h"
#include "platform/Utf8Sequence.h"

#include <iconv.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <bit>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace kestrow {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr uint16_t kUnmapped = 0xFFFF;

}  // namespace

struct Encoding::CodePageData {
  std::string iconvName;
  bool singleByte = false;
  std::array<char16_t, 256> toUnicode{};
  std::vector<uint16_t> fromUnicode;  // 65536 entries, kUnmapped where absent
  bool hasMarks = false;  // some byte is a combining mark

  // Multi-byte pages: one handle per direction, used under the lock.
  std::mutex lock;
  iconv_t toUtf16 = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf16 = reinterpret_cast<iconv_t>(-1);

  ~CodePageData() {
    if (toUtf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf16);
    if (fromUtf16 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf16);
  }
};

namespace {

using Data = Encoding::CodePageData;

const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

std::vector<std::string> IconvNames(int cp) {
  switch (cp) {
    case 367: case 20127: return {"ASCII"};
    case 10000: return {"MACINTOSH"};
    case 10007: return {"MAC-CYRILLIC"};
    case 10017: return {"MACUKRAINIAN"};
    case 10029: return {"MAC-CENTRALEUROPE"};
    case 10079: return {"MAC-IS"};
    case 20866: return {"KOI8-R"};
    case 21866: return {"KOI8-U"};
    case 28591: case 28592: case 28593: case 28594: case 28595:
    case 28596: case 28597: case 28598: case 28599:
      return {"ISO-8859-" + std::to_string(cp - 28590)};
    case 28603: return {"ISO-8859-13"};
    case 28605: return {"ISO-8859-15"};
    case 38598: return {"ISO-8859-8"};
    case 20932: case 51932: return {"EUC-JP"};
    case 51936: return {"EUC-CN"};
    case 51949: return {"EUC-KR"};
    case 54936: return {"GB18030"};
    case 50220: case 50221: case 50222: return {"ISO-2022-JP"};
    case 50225: return {"ISO-2022-KR"};
    case 65000: return {"UTF-7"};
    case 12000: return {"UTF-32LE"};
    case 12001: return {"UTF-32BE"};
    case 1361: return {"JOHAB"};
    case 708: return {"ASMO-708"};
    default: break;
  }
  std::vector<std::string> names;
  if (cp <= 0 || cp > 65535) return names;
  std::string n = std::to_string(cp);
  names.push_back("CP" + n);
  names.push_back("IBM" + n);
  if (cp < 100) names.push_back("IBM0" + n);
  names.push_back("WINDOWS-" + n);
  if (cp > 20000 && cp < 21100) names.push_back("IBM" + std::to_string(cp - 20000));
  return names;
}

// Decodes one byte alone: a character, undefined (U+FFFD), or the start of a
// longer sequence.
enum class ByteResult { Char, Undefined, Lead };

ByteResult ProbeByte(iconv_t cd, uint8_t b, char16_t& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[1] = {static_cast<char>(b)};
  char buf[16];
  char* inp = in;
  size_t inLeft = 1;
  char* outp = buf;
  size_t outLeft = sizeof buf;
  size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
  if (r == static_cast<size_t>(-1)) return errno == EINVAL ? ByteResult::Lead : ByteResult::Undefined;
  // Flush a stateful converter.
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  size_t produced = sizeof buf - outLeft;
  if (produced != 2) return produced == 0 ? ByteResult::Lead : ByteResult::Undefined;
  out = static_cast<char16_t>(static_cast<uint8_t>(buf[0]) | (static_cast<uint8_t>(buf[1]) << 8));
  return ByteResult::Char;
}

std::shared_ptr<Data> LoadCodePage(int cp) {
  for (const std::string& name : IconvNames(cp)) {
    iconv_t to = iconv_open("UTF-16LE", name.c_str());
    if (to == kNoHandle) continue;
    iconv_t from = iconv_open(name.c_str(), "UTF-16LE");
    if (from == kNoHandle) {
      iconv_close(to);
      continue;
    }
    auto data = std::make_shared<Data>();
    data->iconvName = name;
    bool single = true;
    for (int b = 0; b < 256 && single; ++b) {
      char16_t c = kReplacement;
      ByteResult r = ProbeByte(to, static_cast<uint8_t>(b), c);
      if (r == ByteResult::Lead) single = false;
      data->toUnicode[static_cast<size_t>(b)] = r == ByteResult::Char ? c : kReplacement;
    }
    if (single) {
      iconv_close(to);
      iconv_close(from);
      data->singleByte = true;
      data->fromUnicode.assign(65536, kUnmapped);
      // Lowest byte wins where two bytes give one character.
      for (int b = 255; b >= 0; --b) {
        char16_t c = data->toUnicode[static_cast<size_t>(b)];
        if (c == kReplacement) continue;
        data->fromUnicode[c] = static_cast<uint16_t>(b);
        if (u_getCombiningClass(c) != 0) data->hasMarks = true;
      }
    } else {
      data->toUtf16 = to;
      data->fromUtf16 = from;
    }
    return data;
  }
  return nullptr;
}

std::shared_ptr<Data> CachedCodePage(int cp) {
  static std::mutex cacheLock;
  static std::map<int, std::shared_ptr<Data>> cache;
  std::lock_guard<std::mutex> guard(cacheLock);
  auto it = cache.find(cp);
  if (it != cache.end()) return it->second;
  std::shared_ptr<Data> data = LoadCodePage(cp);
  if (data) cache.emplace(cp, data);
  return data;
}

UString DecodeMultiByte(Data& data, const uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> guard(data.lock);
  iconv_t cd = data.toUtf16;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  UString out;
  // Converted in slices; iconv reports E2BIG when a slice is full.
  std::vector<char> buffer(std::min<size_t>(count * 2 + 64, size_t{1} << 16));
  char* inp = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
  size_t inLeft = count;
  auto take = [&](char* end) {
    size_t produced = static_cast<size_t>(end - buffer.data());
    size_t old = out.size();
    out.resize(old + produced / 2);
    for (size_t k = 0; k + 1 < produced; k += 2)
      out[old + k / 2] = static_cast<char16_t>(static_cast<uint8_t>(buffer[k]) |
                                               (static_cast<uint8_t>(buffer[k + 1]) << 8));
  };
  out.reserve(count);
  while (inLeft > 0) {
    char* outp = buffer.data();
    size_t outLeft = buffer.size();
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    int err = errno;
    take(outp);
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    out.push_back(kReplacement);
    if (err == EINVAL) break;  // truncated sequence at the end
    // EILSEQ (or anything else): skip one byte and go on.
    ++inp;
    --inLeft;
  }
  char* outp = buffer.data();
  size_t outLeft = buffer.size();
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  take(outp);
  return out;
}

std::vector<uint8_t> EncodeMultiByte(Data& data, UStringView text) {
  std::lock_guard<std::mutex> guard(data.lock);
  iconv_t cd = data.fromUtf16;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    in[2 * i] = static_cast<char>(text[i] & 0xFF);
    in[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  std::vector<char> buffer(std::min<size_t>(text.size() * 4 + 64, size_t{1} << 16));
  char* inp = in.data();
  size_t inLeft = in.size();
  auto take = [&](char* end) { out.insert(out.end(), buffer.data(), end); };
  while (inLeft > 0) {
    char* outp = buffer.data();
    size_t outLeft = buffer.size();
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    int err = errno;
    take(outp);
    if (r != static_cast<size_t>(-1)) break;
    if (err == E2BIG) continue;
    out.push_back('?');
    // Skip the unmappable character: a surrogate pair counts as one.
    size_t skip = 2;
    if (inLeft >= 4) {
      char16_t lead = static_cast<char16_t>(static_cast<uint8_t>(inp[0]) | (static_cast<uint8_t>(inp[1]) << 8));
      char16_t trail = static_cast<char16_t>(static_cast<uint8_t>(inp[2]) | (static_cast<uint8_t>(inp[3]) << 8));
      if (lead >= 0xD800 && lead <= 0xDBFF && trail >= 0xDC00 && trail <= 0xDFFF) skip = 4;
    }
    skip = std::min(skip, inLeft);
    inp += skip;
    inLeft -= skip;
  }
  char* outp = buffer.data();
  size_t outLeft = buffer.size();
  iconv(cd, nullptr, nullptr, &outp, &outLeft);
  take(outp);
  return out;
}

// A character a single-byte page lacks, written as a letter the page has
// followed by combining marks it has, the same text in canonically
// equivalent form: the letter is the character's base composed with as many
// of its marks as make a character of the page. In Windows-1258, whose
// letters carry one accent at most, "ễ" (e with circumflex and tilde) is
// "ê" and a combining tilde, "ệ" "ê" and a combining dot below. False,
// with out unchanged, when no such form exists.
bool EncodeDecomposed(const Data& data, char16_t c, std::vector<uint8_t>& out) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString parts = nfd->normalize(icu::UnicodeString(static_cast<UChar>(c)), status);
  // A base and up to four marks: every choice of marks to compose is tried.
  // (A Hangul syllable's pieces are letters, not marks.)
  const int32_t marks = parts.length() - 1;
  if (U_FAILURE(status) || marks < 1 || marks > 4) return false;
  for (int32_t i = 1; i <= marks; ++i)
    if (u_getCombiningClass(parts[i]) == 0) return false;
  auto mapped = [&](char16_t u) { return data.fromUnicode[u] != kUnmapped; };
  for (int used = marks; used >= 0; --used) {
    for (unsigned mask = 0; mask < (1u << marks); ++mask) {
      if (std::popcount(mask) != used) continue;
      icu::UnicodeString head(parts[0]);
      for (int32_t i = 0; i < marks; ++i)
        if (mask & (1u << i)) head += parts[i + 1];
      head = nfc->normalize(head, status);
      if (U_FAILURE(status)) return false;
      if (head.length() != 1 || !mapped(head[0])) continue;
      bool restMapped = true;
      for (int32_t i = 0; i < marks; ++i)
        if (!(mask & (1u << i)) && !mapped(parts[i + 1])) restMapped = false;
      if (!restMapped) continue;
      out.push_back(static_cast<uint8_t>(data.fromUnicode[head[0]]));
      for (int32_t i = 0; i < marks; ++i)
        if (!(mask & (1u << i))) out.push_back(static_cast<uint8_t>(data.fromUnicode[parts[i + 1]]));
      return true;
    }
  }
  return false;
}

bool StartsWith(const uint8_t* bytes, size_t count, std::initializer_list<uint8_t> prefix) {
  if (count < prefix.size()) return false;
  size_t i = 0;
  for (uint8_t b : prefix)
    if (bytes[i++] != b) return false;
  return true;
}

}  // namespace

Encoding Encoding::UTF8() { return Encoding(Kind::Utf8, 65001, true); }
Encoding Encoding::UTF8NoBOM() { return Encoding(Kind::Utf8, 65001, false); }
Encoding Encoding::Unicode() { return Encoding(Kind::Utf16LE, 1200, true); }
Encoding Encoding::BigEndianUnicode() { return Encoding(Kind::Utf16BE, 1201, true); }
Encoding Encoding::ANSI(int codePage) {
  Encoding e = UTF8NoBOM();
  if (TryFromCodePage(codePage, e) && e.WritesAsciiAsIs()) return e;
  return FromCodePage(1252);
}

bool Encoding::SingleByte() const { return data_ && data_->singleByte; }

bool Encoding::WritesAsciiAsIs() const {
  UString ascii = u"\t\n\r";
  for (char16_t c = 0x20; c < 0x7F; ++c) ascii += c;
  const std::vector<uint8_t> bytes = Encode(ascii);
  return std::equal(bytes.begin(), bytes.end(), ascii.begin(), ascii.end()) && Decode(bytes) == ascii;
}

bool Encoding::TryFromCodePage(int codePage, Encoding& encoding) {
  switch (codePage) {
    case 65001: encoding = UTF8NoBOM(); return true;
    case 1200: encoding = Unicode(); return true;
    case 1201: encoding = BigEndianUnicode(); return true;
    default: break;
  }
  std::shared_ptr<CodePageData> data = CachedCodePage(codePage);
  if (!data) return false;
  encoding = Encoding(Kind::CodePage, codePage, false, std::move(data));
  return true;
}

Encoding Encoding::FromCodePage(int codePage) {
  Encoding e = UTF8NoBOM();
  if (!TryFromCodePage(codePage, e))
    throw Exception(u"No mapping for the code page " + IntToStr(codePage) + u" is available");
  return e;
}

std::vector<uint8_t> Encoding::Preamble() const {
  if (!bom_) return {};
  switch (kind_) {
    case Kind::Utf8: return {0xEF, 0xBB, 0xBF};
    case Kind::Utf16LE: return {0xFF, 0xFE};
    case Kind::Utf16BE: return {0xFE, 0xFF};
    case Kind::CodePage: return {};
  }
  return {};
}

namespace {

bool AllAscii(const uint8_t* bytes, size_t count) {
  uint64_t high = 0;
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + k, 8);
    high |= word;
  }
  for (; k < count; ++k) high |= bytes[k];
  return (high & 0x8080808080808080ull) == 0;
}

}  // namespace

bool Encoding::WritesLines(const std::array<char16_t, 256>*& table) const {
  table = nullptr;
  if (kind_ != Kind::CodePage) return true;
  if (!data_->singleByte) return false;
  for (int b = 0; b < 0x80; ++b)
    if (data_->toUnicode[static_cast<size_t>(b)] != static_cast<char16_t>(b)) return false;
  for (int b = 0x80; b < 0x100; ++b) {
    const char16_t c = data_->toUnicode[static_cast<size_t>(b)];
    if (c == u'\r' || c == u'\n') return false;
  }
  table = &data_->toUnicode;
  return true;
}

// Decodes UTF-8, UTF-16 or a single-byte page (through its table) straight
// into the lines of a store, a bounded run of characters at a time, split
// at CR, LF or CR LF as SplitLinesInto splits the decoded whole. Handed the
// text in pieces cut anywhere, it holds only a sequence that a piece left
// incomplete (at most three bytes of UTF-8, one of UTF-16) and whether the
// last character was a CR, so a long line is never held a second time,
// neither as bytes nor decoded. The caller skips the text's mark.
class Encoding::LineWriter {
 public:
  LineWriter(const Encoding& encoding, const std::array<char16_t, 256>* table, TLineStore& lines)
      : kind_(encoding.kind_), table_(table), lines_(lines) {}
  void Feed(const uint8_t* bytes, size_t count);
  // Passes the characters decoded so far to the store.
  void Flush();
  // The end of the text: a sequence still held decodes as cut short, and a
  // line that has characters and no break after them is added.
  void Finish();
  // The bytes held of a sequence not complete.
  size_t Held() const { return held_; }
  // The UTF-16 characters that n bytes of UTF-8 decode to.
  static size_t Utf8Units(const uint8_t* bytes, size_t n);

 private:
  // Decodes count bytes, or, unless last, those before a sequence that they
  // end without completing; gives the bytes decoded.
  size_t Decode(const uint8_t* bytes, size_t count, bool last);
  size_t DecodeUtf8(const uint8_t* bytes, size_t count, bool last);

  static constexpr size_t kRun = 4096;
  Kind kind_;
  const std::array<char16_t, 256>* table_;
  TLineStore& lines_;
  char16_t run_[kRun];
  size_t used_ = 0;
  uint8_t heldBytes_[4] = {};
  size_t held_ = 0;
  bool afterCR_ = false;
};

void Encoding::LineWriter::Flush() {
  const char16_t* u = run_;
  const size_t n = used_;
  used_ = 0;
  size_t i = 0;
  if (afterCR_ && n > 0) {
    afterCR_ = false;
    if (u[0] == u'\n') i = 1;
  }
  while (i < n) {
    size_t j = i + FindEitherUnit16(u + i, n - i, u'\r', u'\n');
    if (j > i) lines_.AppendToLine(u + i, j - i);
    if (j == n) break;
    lines_.EndLine();
    // The break, and the empty lines of the breaks right after it, counted
    // in one pass and added at once.
    size_t empty = 0;
    for (;;) {
      if (u[j] == u'\r') {
        if (j + 1 == n)
          afterCR_ = true;
        else if (u[j + 1] == u'\n')
          ++j;
      }
      i = j + 1;
      if (i == n || (u[i] != u'\r' && u[i] != u'\n')) break;
      ++empty;
      j = i;
    }
    lines_.PushEmpty(empty);
  }
}

size_t Encoding::LineWriter::DecodeUtf8(const uint8_t* s, size_t n, bool last) {
  // As FromUtf8 decodes, a bounded run at a time.
  size_t i = 0;
  while (i < n) {
    if (kRun - used_ < 2) Flush();
    const uint8_t b = s[i];
    if (b < 0x80 && i + 16 <= n && kRun - used_ >= 16) {
      // Sixteen bytes at a time: all are widened into the run, and those
      // before the first that is not ASCII are kept (the rest are written
      // over by what follows).
      const unsigned high = WidenSixteen(s + i, run_ + used_);
      const size_t ascii = high == 0 ? 16 : static_cast<size_t>(std::countr_zero(high));
      used_ += ascii;
      i += ascii;
      continue;
    }
    if (b < 0x80) {
      const size_t stop = std::min(n, i + (kRun - used_));
      while (i < stop && s[i] < 0x80) run_[used_++] = s[i++];
      continue;
    }
    // Whole sequences of two and three bytes, the most frequent, read at
    // once (overlong forms and surrogates become U+FFFD, as below).
    if ((b & 0xE0) == 0xC0 && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      const uint32_t c = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      run_[used_++] = c < 0x80 ? kReplacement : static_cast<char16_t>(c);
      i += 2;
      continue;
    }
    if ((b & 0xF0) == 0xE0 && i + 2 < n && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      const uint32_t c = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      run_[used_++] = c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : static_cast<char16_t>(c);
      i += 3;
      continue;
    }
    uint32_t cp;
    size_t j;
    const TUtf8Read read = ReadUtf8Sequence(s, n, i, cp, j);
    // Cut by the end of the piece: decoded once the next piece is here.
    if (read == TUtf8Read::Cut && !last) return i;
    if (read != TUtf8Read::Char) {
      run_[used_++] = kReplacement;
      i = j;
      continue;
    }
    if (cp > 0xFFFF) {
      run_[used_++] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
      run_[used_++] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      run_[used_++] = static_cast<char16_t>(cp);
    }
    i = j;
  }
  return n;
}

size_t Encoding::LineWriter::Utf8Units(const uint8_t* s, size_t n) {
  // As DecodeUtf8 reads, counting instead of writing.
  size_t units = 0;
  size_t i = 0;
  while (i < n) {
    const uint8_t b = s[i];
    if (b < 0x80) {
      ++units;
      ++i;
      continue;
    }
    uint32_t cp;
    size_t j;
    if (ReadUtf8Sequence(s, n, i, cp, j) != TUtf8Read::Char) {
      ++units;
      i = j;
      continue;
    }
    units += cp > 0xFFFF ? 2 : 1;
    i = j;
  }
  return units;
}

size_t Encoding::LineWriter::Decode(const uint8_t* bytes, size_t count, bool last) {
  if (kind_ == Kind::Utf8) return DecodeUtf8(bytes, count, last);
  if (kind_ == Kind::CodePage) {
    for (size_t i = 0; i < count;) {
      if (used_ == kRun) Flush();
      const size_t stop = std::min(count, i + (kRun - used_));
      // The table reads ASCII as it is (WritesLines): a block of sixteen
      // such bytes is widened at once.
      for (; i + 16 <= stop; i += 16, used_ += 16)
        if (WidenSixteen(bytes + i, run_ + used_) != 0)
          for (size_t k = 0; k < 16; ++k) run_[used_ + k] = (*table_)[bytes[i + k]];
      for (; i < stop; ++i) run_[used_++] = (*table_)[bytes[i]];
    }
    return count;
  }
  const bool le = kind_ == Kind::Utf16LE;
  const size_t whole = count - count % 2;
  for (size_t i = 0; i < whole;) {
    if (used_ == kRun) Flush();
    const size_t stop = std::min(whole, i + 2 * (kRun - used_));
    for (; i < stop; i += 2) {
      const uint8_t a = bytes[i], b = bytes[i + 1];
      run_[used_++] = le ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
    }
  }
  if (whole == count || !last) return whole;
  // A lone last byte.
  if (used_ == kRun) Flush();
  run_[used_++] = kReplacement;
  return count;
}

void Encoding::LineWriter::Feed(const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  if (held_ > 0) {
    // The held sequence with the bytes that follow it: once it is decoded,
    // the rest of the piece decodes where it lies.
    uint8_t joined[12];
    std::memcpy(joined, heldBytes_, held_);
    const size_t take = std::min<size_t>(count, 8);
    std::memcpy(joined + held_, bytes, take);
    const size_t total = held_ + take;
    const size_t done = Decode(joined, total, false);
    if (done < held_) {
      // Still not complete: the piece was shorter than the sequence.
      std::memcpy(heldBytes_, joined + done, total - done);
      held_ = total - done;
      return;
    }
    bytes += done - held_;
    count -= done - held_;
    held_ = 0;
  }
  const size_t done = Decode(bytes, count, false);
  held_ = count - done;
  std::memcpy(heldBytes_, bytes + done, held_);
}

void Encoding::LineWriter::Finish() {
  if (held_ > 0) Decode(heldBytes_, held_, true);
  held_ = 0;
  Flush();
  if (lines_.LineOpen()) lines_.EndLine();
}

template <class Take>
void Encoding::DecodeSlices(const uint8_t* bytes, size_t count, Take&& take) const {
  // A line feed is one unit in every encoding read here, and no multi-byte
  // sequence of them holds its byte (UTF-8 continuations and the trail
  // bytes of the Japanese, Chinese and Korean pages are at least 0x30), so a
  // slice ending after one decodes as the whole text does there.
  constexpr size_t kSlice = size_t{1} << 20;
  const size_t unit = (kind_ == Kind::Utf16LE || kind_ == Kind::Utf16BE) ? 2 : 1;
  auto isLineFeed = [&](size_t at) {
    if (unit == 1) return bytes[at] == 0x0A;
    return kind_ == Kind::Utf16LE ? bytes[at] == 0x0A && bytes[at + 1] == 0 : bytes[at] == 0 && bytes[at + 1] == 0x0A;
  };
  // Only the text's start may carry a byte-order mark.
  Encoding rest = *this;
  rest.bom_ = false;
  size_t start = 0;
  while (start < count) {
    size_t end = count;
    if (count - start > kSlice) {
      size_t at = start + kSlice - kSlice % unit;
      while (at + unit <= count && !isLineFeed(at)) at += unit;
      end = std::min(count, at + unit);
    }
    take(start == 0 ? *this : rest, bytes + start, end - start);
    start = end;
  }
}

void Encoding::DecodeLines(const uint8_t* bytes, size_t count, std::vector<UString>& lines) const {
  DecodeSlices(bytes, count, [&](const Encoding& encoding, const uint8_t* slice, size_t size) {
    SplitLinesInto(encoding.Decode(slice, size), lines);
  });
}

void Encoding::DecodeLines(const uint8_t* bytes, size_t count, TLineStore& lines) const {
  // Most files are 8-bit, so a byte per character is a fair first guess of
  // the room the lines take.
  lines.reserve(0, count / UnitSize());
  DecodeLinesInto(bytes, count, lines);
}

Encoding::LineDecoder::LineDecoder(const Encoding& encoding, TLineStore& lines, uint64_t sizeHint)
    : encoding_(encoding), lines_(lines), sizeHint_(sizeHint) {
  lines_.reserve(0, static_cast<size_t>(sizeHint / encoding_.UnitSize()));
  const std::array<char16_t, 256>* table = nullptr;
  if (encoding_.WritesLines(table)) writer_ = std::make_unique<LineWriter>(encoding_, table, lines_);
}

Encoding::LineDecoder::~LineDecoder() = default;

void Encoding::LineDecoder::Write(const uint8_t* bytes, size_t count) {
  if (count == 0) return;
  // What is still to come from a place in the piece, as far as the size
  // told: the bound of a long line's UTF-16 room.
  const uint64_t start = fed_;
  fed_ += count;
  auto expect = [&](size_t at) {
    const uint64_t done = start + at;
    if (done <= sizeHint_) lines_.ExpectAtMost(static_cast<size_t>((sizeHint_ - done) / encoding_.UnitSize()) + 1);
  };
  // The units of the piece start after what the writer holds of one. The
  // line it has open ends at the piece's first line feed; the whole lines
  // up to the last one decode as a slice (see DecodeSlices), and the rest
  // opens the next line.
  const size_t unit = encoding_.UnitSize();
  size_t first = 0;
  if (unit == 1) {
    const void* at = std::memchr(bytes, '\n', count);
    if (at) first = static_cast<size_t>(static_cast<const uint8_t*>(at) - bytes) + 1;
  } else {
    for (size_t at = (unit - writer_->Held() % unit) % unit; at + unit <= count; at += unit)
      if (encoding_.IsLineFeed(bytes + at)) {
        first = at + unit;
        break;
      }
  }
  expect(0);
  if (first == 0) {
    writer_->Feed(bytes, count);
    return;
  }
  writer_->Feed(bytes, first);
  writer_->Flush();
  size_t last = first;
  for (size_t at = count - (count - first) % unit; at >= first + unit; at -= unit)
    if (encoding_.IsLineFeed(bytes + at - unit)) {
      last = at;
      break;
    }
  if (last > first) {
    Encoding rest = encoding_;
    rest.bom_ = false;
    rest.DecodeLinesInto(bytes + first, last - first, lines_);
  }
  expect(last);
  writer_->Feed(bytes + last, count - last);
}

void Encoding::LineDecoder::Begin() {
  // The first bytes, held until they show whether the text starts with the
  // encoding's mark, which is skipped.
  started_ = true;
  const std::vector<uint8_t> mark = encoding_.Preamble();
  const bool marked = !mark.empty() && pending_.size() >= mark.size() &&
                      std::equal(mark.begin(), mark.end(), pending_.begin());
  const std::vector<uint8_t> head(pending_.begin() + (marked ? static_cast<std::ptrdiff_t>(mark.size()) : 0),
                                  pending_.end());
  std::vector<uint8_t>().swap(pending_);
  Write(head.data(), head.size());
}

void Encoding::LineDecoder::Hold(const uint8_t* bytes, size_t count) {
  // A line longer than a piece grows the bytes held; within the expected
  // size they grow at once to hold the rest of the file.
  if (pending_.size() + count > pending_.capacity())
    pending_.reserve(std::max<size_t>(pending_.size() + count,
                                      std::min<uint64_t>(pending_.capacity() * uint64_t{2}, sizeHint_)));
  pending_.insert(pending_.end(), bytes, bytes + count);
}

void Encoding::LineDecoder::Feed(const uint8_t* bytes, size_t count) {
  if (writer_) {
    if (!started_) {
      const size_t markSize = encoding_.Preamble().size();
      const size_t take = std::min(count, markSize - std::min(markSize, pending_.size()));
      pending_.insert(pending_.end(), bytes, bytes + take);
      bytes += take;
      count -= take;
      if (pending_.size() < markSize) return;
      Begin();
    }
    Write(bytes, count);
    return;
  }
  // What ends after the last line feed decodes now: a slice ending after
  // one decodes as the whole text does there (see DecodeSlices). Only the
  // bytes not searched before are searched, so a long line costs no more
  // than once its length.
  const size_t unit = encoding_.UnitSize();
  if (pending_.empty()) {
    // Nothing held (the bytes so far ended at a line feed): the piece up to
    // its last line feed decodes where it is, and only the rest is kept.
    size_t cut = 0;
    for (size_t at = count - count % unit; at >= unit; at -= unit)
      if (encoding_.IsLineFeed(bytes + at - unit)) {
        cut = at;
        break;
      }
    if (cut > 0) DecodeFrom(bytes, cut);
    Hold(bytes + cut, count - cut);
    scanned_ = pending_.size() - pending_.size() % unit;
    return;
  }
  Hold(bytes, count);
  size_t end = pending_.size() - pending_.size() % unit;
  size_t cut = 0;
  for (size_t at = end; at >= scanned_ + unit && at >= unit; at -= unit)
    if (encoding_.IsLineFeed(pending_.data() + at - unit)) {
      cut = at;
      break;
    }
  scanned_ = end;
  if (cut > 0) Decode(cut);
}

void Encoding::LineDecoder::Finish() {
  if (writer_) {
    if (!started_) Begin();
    writer_->Finish();
    return;
  }
  if (!pending_.empty()) Decode(pending_.size());
}

void Encoding::LineDecoder::DecodeFrom(const uint8_t* bytes, size_t count) {
  // Only the text's start may carry a byte-order mark.
  if (started_) {
    Encoding rest = encoding_;
    rest.bom_ = false;
    rest.DecodeLinesInto(bytes, count, lines_);
  } else {
    encoding_.DecodeLinesInto(bytes, count, lines_);
    started_ = true;
  }
}

void Encoding::LineDecoder::Decode(size_t count) {
  DecodeFrom(pending_.data(), count);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  scanned_ = pending_.size() - pending_.size() % encoding_.UnitSize();
}

void Encoding::DecodeLinesInto(const uint8_t* bytes, size_t count, TLineStore& lines) const {
  // Where the encoding reads every byte below 0x80 as that character, a
  // slice of such bytes only is split as it is, without being decoded.
  bool asciiAsIs = kind_ == Kind::Utf8;
  // A single-byte page whose other bytes read as no line break decodes each
  // line straight into the store: a long line is never held decoded a
  // second time, nor in UTF-16 when all its characters fit in 8 bits.
  const std::array<char16_t, 256>* table = nullptr;
  const bool byLine = kind_ == Kind::CodePage && WritesLines(table);
  if (kind_ == Kind::CodePage && data_->singleByte) {
    asciiAsIs = true;
    for (int b = 0; b < 0x80; ++b)
      if (data_->toUnicode[static_cast<size_t>(b)] != static_cast<char16_t>(b)) asciiAsIs = false;
  }
  // A line of bytes decoded through the page's table.
  auto pushDecoded = [&lines, table](const char* from, size_t n) {
    const auto* b = reinterpret_cast<const uint8_t*>(from);
    char16_t widest = 0;
    for (size_t i = 0; i < n; ++i) widest |= (*table)[b[i]];
    if (widest <= 0xFF) {
      auto* out = reinterpret_cast<uint8_t*>(lines.PushNarrowRoom(n));
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((*table)[b[i]]);
    } else {
      char16_t* out = lines.PushWideRoom(n);
      for (size_t i = 0; i < n; ++i) out[i] = (*table)[b[i]];
    }
  };
  DecodeSlices(bytes, count, [&](const Encoding& encoding, const uint8_t* slice, size_t size) {
    const bool ascii = asciiAsIs && AllAscii(slice, size);
    if (ascii || byLine) {
      // As below, with the line breaks found by memchr.
      const char* p = reinterpret_cast<const char*>(slice);
      const char* const end = p + size;
      auto find = [end](const char* from, char c) {
        // The next few bytes are read here first: a call to search them
        // would cost more than a short line.
        for (const char* stop = std::min(end, from + 16); from < stop; ++from)
          if (*from == c) return from;
        const void* at = std::memchr(from, c, static_cast<size_t>(end - from));
        return at ? static_cast<const char*>(at) : end;
      };
      // The next CR and LF are each looked for again only once passed, so
      // a file broken at one of them only is read once, not once a line.
      const char* cr = find(p, '\r');
      const char* lf = find(p, '\n');
      while (p < end) {
        if (cr < p) cr = find(p, '\r');
        if (lf < p) lf = find(p, '\n');
        const char* stop = std::min(cr, lf);
        const auto n = static_cast<size_t>(stop - p);
        if (ascii)
          lines.PushNarrow(std::string_view(p, n));
        else
          pushDecoded(p, n);
        if (stop < end && *stop == '\r' && stop + 1 < end && stop[1] == '\n') ++stop;
        p = stop + 1;
        // The empty lines of a run of breaks are counted in one pass over
        // it and added at once.
        const char* run = p;
        size_t empty = 0;
        while (run < end && (*run == '\n' || *run == '\r')) {
          if (*run == '\r' && run + 1 < end && run[1] == '\n') ++run;
          ++run;
          ++empty;
        }
        lines.PushEmpty(empty);
        p = run;
      }
      return;
    }
    const std::array<char16_t, 256>* writerTable = nullptr;
    if (encoding.WritesLines(writerTable)) {
      const std::vector<uint8_t> mark = encoding.Preamble();
      if (!mark.empty() && size >= mark.size() && std::equal(mark.begin(), mark.end(), slice)) {
        slice += mark.size();
        size -= mark.size();
      }
      // The slice's characters, counted before they are written: a long
      // line beyond 8 bits then takes its UTF-16 room at once and no more.
      lines.ExpectAtMost(kind_ == Kind::Utf8 ? LineWriter::Utf8Units(slice, size) : size / UnitSize() + 1);
      LineWriter writer(encoding, writerTable, lines);
      writer.Feed(slice, size);
      writer.Finish();
      return;
    }
    const UString text = encoding.Decode(slice, size);
    // As SplitLinesInto splits: at CR, LF or CR LF, no line after a final break.
    const size_t n = text.size();
    size_t start = 0;
    while (start < n) {
      size_t p = start;
      while (p < n && text[p] != u'\r' && text[p] != u'\n') ++p;
      lines.push_back(UStringView(text).substr(start, p - start));
      if (p < n && text[p] == u'\r' && p + 1 < n && text[p + 1] == u'\n') ++p;
      start = p + 1;
    }
  });
}

UString Encoding::Decode(const uint8_t* bytes, size_t count) const {
  if (count == 0) return {};
  switch (kind_) {
    case Kind::Utf8:
      if (bom_ && StartsWith(bytes, count, {0xEF, 0xBB, 0xBF})) {
        bytes += 3;
        count -= 3;
      }
      return FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes), count));
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
      bool le = kind_ == Kind::Utf16LE;
      if (bom_ && StartsWith(bytes, count, le ? std::initializer_list<uint8_t>{0xFF, 0xFE}
                                              : std::initializer_list<uint8_t>{0xFE, 0xFF})) {
        bytes += 2;
        count -= 2;
      }
      UString out(count / 2, u'\0');
      for (size_t i = 0; i < count / 2; ++i) {
        uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        out[i] = le ? static_cast<char16_t>(a | (b << 8)) : static_cast<char16_t>((a << 8) | b);
      }
      if (count % 2 != 0) out.push_back(kReplacement);  // a lone last byte
      return out;
    }
    case Kind::CodePage:
      if (data_->singleByte) {
        UString out(count, u'\0');
        for (size_t i = 0; i < count; ++i) out[i] = data_->toUnicode[bytes[i]];
        return out;
      }
      return DecodeMultiByte(*data_, bytes, count);
  }
  return {};
}

void Encoding::EncodeAppend(UStringView text, std::vector<uint8_t>& out) const {
  if (kind_ == Kind::Utf8) {
    const size_t used = out.size();
    out.resize(used + text.size() * 3);
    out.resize(used + EncodeUtf8(text, reinterpret_cast<char*>(out.data() + used)));
    return;
  }
  if (kind_ == Kind::CodePage && data_->singleByte) {
    // Straight into out: a writer encodes many short runs with one vector.
    out.reserve(out.size() + text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      uint16_t b = data_->fromUnicode[c];
      if (b != kUnmapped) {
        out.push_back(static_cast<uint8_t>(b));
        continue;
      }
      if (data_->hasMarks && EncodeDecomposed(*data_, c, out)) continue;
      out.push_back('?');
      // One "?" for a whole surrogate pair.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        ++i;
    }
    return;
  }
  const std::vector<uint8_t> encoded = Encode(text);
  out.insert(out.end(), encoded.begin(), encoded.end());
}

std::vector<uint8_t> Encoding::Encode(UStringView text) const {
  switch (kind_) {
    case Kind::Utf8: {
      std::vector<uint8_t> out(text.size() * 3);
      out.resize(EncodeUtf8(text, reinterpret_cast<char*>(out.data())));
      return out;
    }
    case Kind::Utf16LE:
    case Kind::Utf16BE: {
      bool le = kind_ == Kind::Utf16LE;
      std::vector<uint8_t> out(text.size() * 2);
      for (size_t i = 0; i < text.size(); ++i) {
        uint8_t lo = static_cast<uint8_t>(text[i] & 0xFF), hi = static_cast<uint8_t>(text[i] >> 8);
        out[2 * i] = le ? lo : hi;
        out[2 * i + 1] = le ? hi : lo;
      }
      return out;
    }
    case Kind::CodePage:
      if (data_->singleByte) {
        std::vector<uint8_t> out;
        EncodeAppend(text, out);
        return out;
      }
      return EncodeMultiByte(*data_, text);
  }
  return {};
}

}  // namespace kestrow
