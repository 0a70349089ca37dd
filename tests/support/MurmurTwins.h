// Texts that share the 32-bit MurmurHash3 (x86, seed 0, over UTF-16LE code
// units) of a word, as a file can write them: the hash is undone from its
// end. Its final mix and the mixing of one block are each invertible, so
// for any text before it one last block of two code units gives any hash.
//
//   HashTwin(head, hash)      head, and two code units of any value
//   AlnumHashTwin(head, hash) head, lower-case letters, and two letters or
//                             digits, for names and values written in XML
#pragma once

#include "platform/UString.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace kestrow::testing {

namespace murmur {

constexpr uint32_t kC1 = 0xcc9e2d51;
constexpr uint32_t kC2 = 0x1b873593;

constexpr uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }
constexpr uint32_t Rotr(uint32_t x, int r) { return (x >> r) | (x << (32 - r)); }

// The inverse of an odd number modulo 2^32 (Newton's steps double the bits
// that are right).
constexpr uint32_t Inverse(uint32_t a) {
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2 - a * x;
  return x;
}

// The state after the blocks of text, whose length must be even.
constexpr uint32_t StateAfter(uint32_t h, UStringView text) {
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    uint32_t k = static_cast<uint32_t>(text[i]) | (static_cast<uint32_t>(text[i + 1]) << 16);
    k = Rotl(k * kC1, 15) * kC2;
    h = Rotl(h ^ k, 13) * 5 + 0xe6546b64;
  }
  return h;
}

// The last block that takes the state before it to the hash of a text of
// units code units (even, the block included).
constexpr uint32_t LastBlock(uint32_t before, uint32_t hash, size_t units) {
  uint32_t h = hash;  // the final mix, undone step by step
  h ^= h >> 16;
  h *= Inverse(0xc2b2ae35);
  h ^= (h >> 13) ^ (h >> 26);
  h *= Inverse(0x85ebca6b);
  h ^= h >> 16;
  h ^= static_cast<uint32_t>(units * 2);
  const uint32_t mixed = Rotr((h - 0xe6546b64) * Inverse(5), 13) ^ before;
  return Rotr(mixed * Inverse(kC2), 15) * Inverse(kC1);
}

inline bool IsAlnum(uint32_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace murmur

// head (with a "q" after it when its length is odd) and two code units,
// hashing to hash.
inline UString HashTwin(UStringView head, uint32_t hash) {
  UString text(head);
  if (text.size() % 2 != 0) text += u'q';
  const uint32_t k = murmur::LastBlock(murmur::StateAfter(0, text), hash, text.size() + 2);
  text += static_cast<char16_t>(k & 0xFFFF);
  text += static_cast<char16_t>(k >> 16);
  return text;
}

// head, five or six lower-case letters, and two letters or digits, hashing
// to hash; the first such text in a fixed order, so every run finds the
// same one. About a million fillers are tried before one fits.
inline UString AlnumHashTwin(UStringView head, uint32_t hash) {
  UString text(head);
  const size_t fill = text.size() % 2 == 0 ? 6 : 5;
  const size_t base = text.size() - text.size() % 2;  // the head's whole blocks
  const uint32_t before = murmur::StateAfter(0, UStringView(text).substr(0, base));
  text.append(fill, u'a');
  for (uint64_t n = 0; n < 308915776; ++n) {  // 26^6
    uint64_t m = n;
    for (size_t i = 0; i < fill; ++i, m /= 26) text[text.size() - 1 - i] = static_cast<char16_t>(u'a' + m % 26);
    const uint32_t k = murmur::LastBlock(murmur::StateAfter(before, UStringView(text).substr(base)), hash, text.size() + 2);
    if (murmur::IsAlnum(k & 0xFFFF) && murmur::IsAlnum(k >> 16)) {
      text += static_cast<char16_t>(k & 0xFFFF);
      text += static_cast<char16_t>(k >> 16);
      return text;
    }
  }
  throw std::logic_error("no twin");
}

// The same text with its last character changed to another letter or
// digit: a control that shares nothing with the word but its length.
inline UString ChangedLast(UString text) {
  text.back() = text.back() == u'z' ? u'y' : u'z';
  return text;
}

}  // namespace kestrow::testing
