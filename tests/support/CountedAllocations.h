// Counts what a program allocates through operator new while a
// TCountedAllocations lives: the most held at once beyond what was held when
// it started, and all allocated. The program that links
// CountedAllocations.cpp has every allocation counted, so it holds only
// tests that measure their work this way.
#pragma once

#include "platform/Files.h"

#include <cstddef>
#include <cstdint>

namespace kestrow::testing {

class TCountedAllocations {
 public:
  TCountedAllocations();
  ~TCountedAllocations();
  TCountedAllocations(const TCountedAllocations&) = delete;
  TCountedAllocations& operator=(const TCountedAllocations&) = delete;

  // Ends the count and keeps its figures in peakBytes and totalBytes.
  void Stop();

  double peakBytes = 0;
  double totalBytes = 0;
};

// Counts the bytes written instead of keeping them, as the converter streams
// its output to a file.
struct TCountingSink : ByteSink {
  void Write(const uint8_t*, size_t size) override { bytes += size; }
  size_t bytes = 0;
};

}  // namespace kestrow::testing
