#include "platform/LineStore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Errors.h"

namespace kestrow {

TLineStore::TLineStore(std::initializer_list<UStringView> lines) {
  for (UStringView line : lines) push_back(line);
}

TLineStore::TLineStore(const std::vector<UString>& lines) {
  for (const UString& line : lines) push_back(line);
}

TLineStore::TLineStore(size_t count, UStringView line) {
  reserve(count, count * line.size());
  for (size_t k = 0; k < count; ++k) push_back(line);
}

UString TLineStore::operator[](size_t i) const {
  UString scratch;
  const UStringView v = View(i, scratch);
  return v.data() == scratch.data() ? std::move(scratch) : UString(v);
}

UStringView TLineStore::View(size_t i, UString& scratch) const {
  const size_t start = Start(i), length = End(i) - start;
  if (wide_) return UStringView(wideText_.data() + start, length);
  scratch.resize(length);
  const auto* from = reinterpret_cast<const unsigned char*>(narrowText_.data() + start);
  char16_t* to = scratch.data();
  size_t k = 0;
#if defined(__SSE2__)
  // Sixteen characters at a time: each byte widened with a zero byte.
  for (; k + 16 <= length; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k + 8), _mm_unpackhi_epi8(bytes, _mm_setzero_si128()));
  }
#endif
  for (; k < length; ++k) to[k] = from[k];
  return UStringView(scratch.data(), length);
}

bool TLineStore::Holds(size_t i, char16_t c) const {
  const size_t start = Start(i), end = End(i);
  if (wide_) return std::find(wideText_.begin() + start, wideText_.begin() + end, c) != wideText_.begin() + end;
  if (c > 0xFF) return false;
  return std::memchr(narrowText_.data() + start, c, end - start) != nullptr;
}

void TLineStore::push_back(UStringView line) {
  if (Chars() + line.size() > std::numeric_limits<uint32_t>::max())
    throw Exception(u"The text has too many characters.");
  if (!wide_) {
    for (char16_t c : line)
      if (c > 0xFF) {
        Widen();
        break;
      }
  }
  if (wide_) {
    wideText_.append(line);
  } else {
    const size_t at = narrowText_.size();
    narrowText_.resize(at + line.size());
    for (size_t k = 0; k < line.size(); ++k) narrowText_[at + k] = static_cast<char>(line[k]);
  }
  ends_.push_back(static_cast<uint32_t>(Chars()));
}

void TLineStore::PushNarrow(std::string_view line) {
  if (Chars() + line.size() > std::numeric_limits<uint32_t>::max())
    throw Exception(u"The text has too many characters.");
  if (wide_)
    for (char c : line) wideText_.push_back(static_cast<unsigned char>(c));
  else
    narrowText_.append(line);
  ends_.push_back(static_cast<uint32_t>(Chars()));
}

void TLineStore::reserve(size_t lines, size_t chars) {
  ends_.reserve(ends_.size() + lines);
  if (wide_)
    wideText_.reserve(wideText_.size() + chars);
  else
    narrowText_.reserve(narrowText_.size() + chars);
}

void TLineStore::clear() {
  wide_ = false;
  std::string().swap(narrowText_);
  UString().swap(wideText_);
  std::vector<uint32_t>().swap(ends_);
  first_ = 0;
}

void TLineStore::EraseFront(size_t n) { first_ += std::min(n, size()); }

void TLineStore::Truncate(size_t n) {
  if (n >= size()) return;
  ends_.resize(first_ + n);
  const size_t chars = ends_.empty() ? 0 : ends_.back();
  if (wide_)
    wideText_.resize(chars);
  else
    narrowText_.resize(chars);
}

std::vector<UString> TLineStore::ToVector() const {
  std::vector<UString> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

void TLineStore::Widen() {
  UString wide;
  wide.reserve(narrowText_.capacity());
  for (char c : narrowText_) wide.push_back(static_cast<unsigned char>(c));
  std::string().swap(narrowText_);
  wideText_ = std::move(wide);
  wide_ = true;
}

bool operator==(const TLineStore& a, const TLineStore& b) {
  if (a.size() != b.size()) return false;
  UString sa, sb;
  for (size_t i = 0; i < a.size(); ++i)
    if (a.View(i, sa) != b.View(i, sb)) return false;
  return true;
}

}  // namespace kestrow
