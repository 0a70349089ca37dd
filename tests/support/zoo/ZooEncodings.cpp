#include "tests/support/zoo/ZooEncodings.h"

namespace kestrow::testing::zoo {

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> points;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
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
  bytes.clear();
  for (char32_t cp : CodePoints(utf8)) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      bytes.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    int found = -1;
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == cp && cp != 0) found = i;
    if (found < 0) return false;
    bytes.push_back(static_cast<uint8_t>(0x80 + found));
  }
  return true;
}

}  // namespace kestrow::testing::zoo
