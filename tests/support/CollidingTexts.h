// Texts that all share one 32-bit FNV-1a hash taken over their UTF-16 code
// units (one step per code unit), as an unkeyed table hash would see them: a
// table that hashed them so would put them all in one bucket.
//
// Each text is a run of blocks of four letters or digits. For every block
// place two blocks are found that lead from the hash of everything before
// them to one and the same hash, so that any choice of one block per place
// gives the same hash: n places make 2^n texts of 4n characters.
#pragma once

#include "platform/UString.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace kestrow::testing {

constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

inline uint32_t FnvStep(uint32_t h, char16_t c) { return (h ^ c) * kFnvPrime; }

inline uint32_t Fnv1aOfCodeUnits(UStringView s, uint32_t h = kFnvOffset) {
  for (char16_t c : s) h = FnvStep(h, c);
  return h;
}

// Two blocks of four characters that take the FNV state from to one state.
inline std::array<UString, 2> CollidingBlocks(uint32_t from) {
  static constexpr char16_t kAlnum[] = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  constexpr uint32_t n = 62;
  auto isAlnum = [](uint32_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  };
  // After three characters the state t is xor-ed with a fourth character
  // below 128 and multiplied: two prefixes whose states agree above the low
  // seven bits end equal when their last characters differ by exactly the
  // xor of the two states.
  std::unordered_map<uint32_t, std::vector<uint32_t>> byHigh;  // state >> 7 -> prefix numbers
  for (uint32_t k = 0; k < n * n * n; ++k) {
    const char16_t p[3] = {kAlnum[k % n], kAlnum[k / n % n], kAlnum[k / n / n]};
    const uint32_t t = FnvStep(FnvStep(FnvStep(from, p[0]), p[1]), p[2]);
    std::vector<uint32_t>& same = byHigh[t >> 7];
    for (uint32_t other : same) {
      const char16_t q[3] = {kAlnum[other % n], kAlnum[other / n % n], kAlnum[other / n / n]};
      const uint32_t u = FnvStep(FnvStep(FnvStep(from, q[0]), q[1]), q[2]);
      const uint32_t delta = (t ^ u) & 0x7F;
      for (uint32_t c = 0; c < n; ++c) {
        const uint32_t last = kAlnum[c];
        if (!isAlnum(last ^ delta)) continue;
        UString a{p[0], p[1], p[2], static_cast<char16_t>(last)};
        UString b{q[0], q[1], q[2], static_cast<char16_t>(last ^ delta)};
        return {a, b};
      }
    }
    same.push_back(k);
  }
  throw std::logic_error("no colliding blocks");
}

// The pairs of blocks for places texts of 2^places texts.
inline std::vector<std::array<UString, 2>> CollidingBlockPairs(int places) {
  std::vector<std::array<UString, 2>> pairs;
  uint32_t h = kFnvOffset;
  for (int i = 0; i < places; ++i) {
    pairs.push_back(CollidingBlocks(h));
    h = Fnv1aOfCodeUnits(pairs.back()[0], h);
  }
  return pairs;
}

// Text number index (0 to 2^places - 1): bit i picks the block of place i.
inline UString CollidingText(const std::vector<std::array<UString, 2>>& pairs, uint32_t index) {
  UString s;
  s.reserve(pairs.size() * 4);
  for (size_t i = 0; i < pairs.size(); ++i) s += pairs[i][(index >> i) & 1];
  return s;
}

// All 2^places texts, in the order of their numbers.
inline std::vector<UString> CollidingTexts(int places) {
  const auto pairs = CollidingBlockPairs(places);
  std::vector<UString> texts;
  texts.reserve(size_t{1} << places);
  for (uint32_t i = 0; i < (uint32_t{1} << places); ++i) texts.push_back(CollidingText(pairs, i));
  return texts;
}

}  // namespace kestrow::testing
