// Counts what a program allocates through operator new while a
// TCountedAllocations lives: the most held at once beyond what was held when
// it started, and all allocated. The program that links
// CountedAllocations.cpp has every allocation counted, so it holds only
// tests that measure their work this way.
#pragma once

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

}  // namespace kestrow::testing
