// The encodings the zoo writes its statements in, from UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrow::testing::zoo {

bool IsAscii(const std::string& text);
// The code points of UTF-8 text (which the zoo writes itself, so it is
// well formed).
std::vector<char32_t> CodePoints(const std::string& utf8);
// UTF-16 little-endian, with or without its byte-order mark.
std::vector<uint8_t> EncodeUtf16(const std::string& utf8, bool withMark);
// Windows-1252; false when a character has no place in it.
bool EncodeWindows1252(const std::string& utf8, std::vector<uint8_t>& bytes);
// Windows-1250 (Central European), for the letters the zoo writes; false
// when a character has no place in it.
bool EncodeWindows1250(const std::string& utf8, std::vector<uint8_t>& bytes);

}  // namespace kestrow::testing::zoo
