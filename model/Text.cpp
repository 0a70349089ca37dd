#include "model/Text.h"

#include <cstring>
#include <limits>
#include <new>

#include "platform/Errors.h"

namespace kestrow {

TText::TText(UStringView s) {
  if (s.empty()) return;
  if (s.size() > std::numeric_limits<uint32_t>::max()) throw Exception(u"A text is too long.");
  void* memory = ::operator new(sizeof(Block) + s.size() * sizeof(char16_t));
  block_ = static_cast<Block*>(memory);
  block_->refs = 1;
  block_->size = static_cast<uint32_t>(s.size());
  block_->clean = false;
  std::memcpy(block_->Data(), s.data(), s.size() * sizeof(char16_t));
}

void TText::Retain() {
  // A count that would overflow gives the holder a block of its own.
  if (block_->refs == std::numeric_limits<uint32_t>::max()) {
    const Block* shared = block_;
    block_ = nullptr;
    TText own(UStringView(shared->Data(), shared->size));
    std::swap(block_, own.block_);
    return;
  }
  ++block_->refs;
}

void TText::Release() {
  if (--block_->refs == 0) ::operator delete(block_);
  block_ = nullptr;
}

}  // namespace kestrow
