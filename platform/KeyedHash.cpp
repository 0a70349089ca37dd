#include "platform/KeyedHash.h"

#include <sys/random.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <random>

namespace kestrow {

namespace {

using State = uint64_t[4];

inline uint64_t LoadLittle64(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

void Start(State& v, const THashKey& key) {
  v[0] = key.K0 ^ 0x736f6d6570736575ull;
  v[1] = key.K1 ^ 0x646f72616e646f6dull;
  v[2] = key.K0 ^ 0x6c7967656e657261ull;
  v[3] = key.K1 ^ 0x7465646279746573ull;
}

inline void Round(State& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

template <int C>
inline void Compress(State& v, uint64_t m) {
  v[3] ^= m;
  for (int i = 0; i < C; ++i) Round(v);
  v[0] ^= m;
}

// The last word holds the message's length in its top byte and the bytes
// after the last whole word below it.
template <int C, int D>
uint64_t Finish(State& v, uint64_t last) {
  Compress<C>(v, last);
  v[2] ^= 0xff;
  for (int i = 0; i < D; ++i) Round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

template <int C, int D>
uint64_t Sip(const THashKey& key, const void* data, size_t size) {
  State v;
  Start(v, key);
  const auto* p = static_cast<const unsigned char*>(data);
  const size_t whole = size & ~size_t{7};
  for (size_t i = 0; i < whole; i += 8) Compress<C>(v, LoadLittle64(p + i));
  uint64_t last = static_cast<uint64_t>(size) << 56;
  for (size_t i = whole; i < size; ++i) last |= static_cast<uint64_t>(p[i]) << (8 * (i - whole));
  return Finish<C, D>(v, last);
}

THashKey DrawKey() {
  unsigned char bytes[16];
  FillRandom(bytes, sizeof bytes);
  return {LoadLittle64(bytes), LoadLittle64(bytes + 8)};
}

}  // namespace

void FillRandom(void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  size_t got = 0;
  while (got < size) {
    const ssize_t n = getrandom(bytes + got, size - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
    else if (errno != EINTR) break;
  }
  if (got < size) {
    // No getrandom (an old kernel): the standard library's random device.
    std::random_device device;
    for (; got < size; ++got) bytes[got] = static_cast<unsigned char>(device());
  }
}

const THashKey& ProcessHashKey() {
  static const THashKey key = DrawKey();
  return key;
}

uint64_t SipHash13(const THashKey& key, const void* data, size_t size) { return Sip<1, 3>(key, data, size); }
uint64_t SipHash24(const THashKey& key, const void* data, size_t size) { return Sip<2, 4>(key, data, size); }

uint64_t KeyedHash(const THashKey& key, UStringView text) {
  return Sip<1, 3>(key, text.data(), text.size() * sizeof(char16_t));
}

uint64_t KeyedHash(UStringView text) { return KeyedHash(ProcessHashKey(), text); }

namespace {

// v in each 16-bit lane of a word.
constexpr uint64_t Lanes(uint16_t v) { return v * 0x0001000100010001ull; }

// Four ASCII units, a lane each, mapped at once: a lane whose unit lies in
// the letters that map gets 0x80 in the test below, and moves by 0x20.
// No lane carries into the next, as every unit is below 0x80.
inline uint64_t MappedAscii(uint64_t word, TCaseMap map) {
  const bool lower = map == TCaseMap::Lower;
  const uint16_t first = lower ? u'A' : u'a';
  const uint64_t atLeastFirst = word + Lanes(static_cast<uint16_t>(0x80 - first));
  const uint64_t pastLast = word + Lanes(static_cast<uint16_t>(0x80 - first - 26));
  const uint64_t moved = (atLeastFirst & ~pastLast & Lanes(0x80)) >> 2;
  return lower ? word + moved : word - moved;
}

// The units [i, i + 4) of the text map gives, those past its end 0, the
// first lowest: four ASCII units at once where the word stands in memory
// in that order, else a unit at a time.
inline uint64_t MappedWord(UStringView text, size_t i, TCaseMap map) {
  if constexpr (std::endian::native == std::endian::little) {
    if (i + 4 <= text.size()) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & Lanes(0xFF80)) == 0) return MappedAscii(word, map);
    }
  }
  uint64_t word = 0;
  for (size_t k = 0; k < 4 && i + k < text.size(); ++k)
    word |= static_cast<uint64_t>(MappedUnitAt(text, i + k, map)) << (16 * k);
  return word;
}

}  // namespace

uint64_t KeyedHash(const THashKey& key, UStringView text, TCaseMap map) {
  // The words Sip reads of the mapped text's bytes, four units to a word.
  State v;
  Start(v, key);
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) Compress<1>(v, MappedWord(text, i, map));
  const uint64_t last = static_cast<uint64_t>(n * sizeof(char16_t)) << 56;
  return Finish<1, 3>(v, i < n ? last | MappedWord(text, i, map) : last);
}

uint64_t KeyedHash(UStringView text, TCaseMap map) { return KeyedHash(ProcessHashKey(), text, map); }

// ---- TKeyedHasher: SipHash-1-3 of the words added, in order.

TKeyedHasher::TKeyedHasher(const THashKey& key) { Start(v_, key); }

TKeyedHasher& TKeyedHasher::Add(uint64_t value) {
  Compress<1>(v_, value);
  bytes_ += 8;
  return *this;
}

TKeyedHasher& TKeyedHasher::AddWords(const uint64_t* values, size_t n) {
  for (size_t i = 0; i < n; ++i) Compress<1>(v_, values[i]);
  bytes_ += 8 * n;
  return *this;
}

template <class WordAt>
TKeyedHasher& TKeyedHasher::AddWordsOf(size_t size, WordAt&& wordAt) {
  Add(static_cast<uint64_t>(size));
  // Four code units to a word, the last word filled up with zeros.
  for (size_t i = 0; i < size; i += 4) Add(wordAt(i));
  return *this;
}

TKeyedHasher& TKeyedHasher::Add(UStringView text) {
  return AddWordsOf(text.size(), [text](size_t i) {
    uint64_t word = 0;
    for (size_t k = 0; k < 4 && i + k < text.size(); ++k) word |= static_cast<uint64_t>(text[i + k]) << (16 * k);
    return word;
  });
}

TKeyedHasher& TKeyedHasher::Add(UStringView text, TCaseMap map) {
  return AddWordsOf(text.size(), [text, map](size_t i) { return MappedWord(text, i, map); });
}

TKeyedHasher& TKeyedHasher::Add(double value) {
  if (value == 0) value = 0;  // -0 equals 0
  return Add(std::bit_cast<uint64_t>(value));
}

uint64_t TKeyedHasher::Finish() const {
  State v = {v_[0], v_[1], v_[2], v_[3]};
  return kestrow::Finish<1, 3>(v, bytes_ << 56);
}

}  // namespace kestrow
