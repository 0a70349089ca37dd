// Memory for the records of one sheet's cells: records made here are not one
// heap object each; releasing one only destroys it, and the pool gives its
// bytes back when it goes.
#pragma once

#include "platform/LargeBlocks.h"
#include "workbook/model/Records.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kestrow {

class TRecordPool {
 public:
  TRecordPool() = default;
  TRecordPool(const TRecordPool&) = delete;
  TRecordPool& operator=(const TRecordPool&) = delete;

  template <class T, class... Args>
  T* New(Args&&... args) {
    static_assert(std::is_base_of_v<TBaseRecord, T>);
    void* place = Allocate(sizeof(T), alignof(T));
    T* record = new (place) T(std::forward<Args>(args)...);
    static_cast<TBaseRecord*>(record)->FInPool = true;
    return record;
  }

  // A copy of the text that lives as long as the pool.
  UStringView CopyText(UStringView text) {
    if (text.empty()) return {};
    auto* chars = static_cast<char16_t*>(Allocate(text.size() * sizeof(char16_t), alignof(char16_t)));
    std::copy(text.begin(), text.end(), chars);
    return {chars, text.size()};
  }

  // Takes over every block of other (whose records keep living here).
  void TakeOver(TRecordPool& other);
  size_t BytesReserved() const { return FReserved; }

 private:
  void* Allocate(size_t size, size_t align);
  struct BlockDeleter {
    size_t Bytes;
    void operator()(std::byte* p) const { FreeLargeBlock(p, Bytes); }
  };
  struct Block {
    std::unique_ptr<std::byte, BlockDeleter> Bytes;
    size_t Size = 0;
  };
  std::vector<Block> FBlocks;
  size_t FUsed = 0;  // bytes used in the last block
  size_t FReserved = 0;
};

}  // namespace kestrow
