#include "platform/OrderedWork.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrow {

void RunOrdered(size_t pieces, unsigned threads, size_t ahead,
                const std::function<void(unsigned worker, size_t piece)>& make,
                const std::function<void(size_t piece)>& use) {
  if (pieces == 0) return;
  threads = static_cast<unsigned>(std::clamp<size_t>(threads, 1, pieces));
  ahead = std::max<size_t>(ahead, 1);
  struct Piece {
    bool made = false;
    std::exception_ptr error;
  };
  std::vector<Piece> made(pieces);
  std::mutex mutex;
  std::condition_variable madeOne, usedOne;
  size_t next = 0;  // the next piece to make
  size_t used = 0;  // pieces used
  bool stop = false;

  // The next piece to make, or `pieces` when there is none or the work
  // stops; waits (when asked to) while enough pieces are made ahead.
  auto take = [&](bool wait) -> size_t {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop && next < pieces && next >= used + ahead) {
      if (!wait) return pieces;
      usedOne.wait(lock);
    }
    return stop || next >= pieces ? pieces : next++;
  };
  auto makeOne = [&](unsigned worker, size_t p) {
    std::exception_ptr error;
    try {
      make(worker, p);
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(mutex);
    made[p].made = true;
    made[p].error = error;
    madeOne.notify_all();
  };

  std::vector<std::thread> running;
  auto finish = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    usedOne.notify_all();
    for (std::thread& t : running) t.join();
  };
  try {
    running.reserve(threads - 1);
    for (unsigned w = 1; w < threads; ++w)
      running.emplace_back([&, w] {
        for (size_t p = take(true); p < pieces; p = take(true)) makeOne(w, p);
      });
  } catch (...) {
    // Fewer threads than asked for: the ones running make the rest.
  }
  try {
    for (size_t p = 0; p < pieces; ++p) {
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(mutex);
          if (made[p].made) break;
          // Every piece up to p is taken: wait for p.
          if (next > p && (next >= pieces || next >= used + ahead)) {
            madeOne.wait(lock, [&] { return made[p].made; });
            break;
          }
        }
        const size_t own = take(false);
        if (own < pieces) makeOne(0, own);
      }
      if (made[p].error) std::rethrow_exception(made[p].error);
      use(p);
      {
        std::lock_guard<std::mutex> lock(mutex);
        ++used;
      }
      usedOne.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

unsigned ThreadsFor(size_t items, size_t perThread) {
  const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return static_cast<unsigned>(std::clamp<size_t>(items / std::max<size_t>(perThread, 1), 1, cores));
}

}  // namespace kestrow
