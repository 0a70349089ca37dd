// Work cut into pieces that several threads make and the calling thread
// then uses one after the other in their order: rows read or bytes written
// in parallel, whose result must still come out as one thread would give it.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>

namespace kestrow {

// Makes pieces [0, pieces) on up to `threads` threads, the calling one among
// them (worker 0; the others are 1, 2, ...), and hands each to use on the
// calling thread in order as soon as it is made. At most `ahead` pieces are
// made beyond the last one used, so what waits stays bounded. While the
// piece it needs next is not made, the calling thread makes pieces too.
//
// An exception from make(w, p) is raised where piece p would be used, after
// every earlier piece was used; an exception from use ends the work there.
// Either way no thread is left running. Without further threads (none asked
// for, or none could start) the calling thread makes every piece itself.
void RunOrdered(size_t pieces, unsigned threads, size_t ahead,
                const std::function<void(unsigned worker, size_t piece)>& make,
                const std::function<void(size_t piece)>& use);

// Lowers value to piece when piece is lower: makers note so the first piece
// that makes the later ones needless, whichever thread finds it first.
inline void KeepLowest(std::atomic<size_t>& value, size_t piece) {
  size_t seen = value.load();
  while (piece < seen && !value.compare_exchange_weak(seen, piece)) {
  }
}

// Threads worth starting for `items` of work when each further one should
// have at least `perThread`: up to the machine's cores, at most 8.
unsigned ThreadsFor(size_t items, size_t perThread);

}  // namespace kestrow
