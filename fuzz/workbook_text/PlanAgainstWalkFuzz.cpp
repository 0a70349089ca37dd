// Any format with any value: every plan a section gets (number, date walk)
// renders what the section walk renders, with the same padding
// record, colour and flags, in both date systems and under both sign
// rules, on a pinned English or German machine.
#include "fuzz/common/Expected.h"
#include "fuzz/common/PinnedMachine.h"
#include "tests/support/PlanAgainstWalk.h"
#include "workbook/core/FormatSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace kestrow;

// Input: 8 bytes of a value (little-endian double), a flags byte (bit 0:
// German machine, bit 1: the format is made of pieces; bits 2 to 7 read as
// 1: the pieces include those with blocks inside runs), then the format:
// UTF-8, or one byte per piece of the format language.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9 || size > 9 + 2048) return 0;
  double x = 0;
  std::memcpy(&x, data, sizeof x);
  const uint8_t flags = data[8];
  TDazaDudFormatSettings::SetThreadOverride(&fuzzing::PinnedMachine((flags & 1) != 0));
  TNumberFormatWorkbookInfo workbook;
  for (size_t i = 0; i < workbook.Palette.size(); ++i) workbook.Palette[i] = 0xFF000000u + static_cast<uint32_t>(i);
  UString format;
  if ((flags & 2) != 0) {
    const bool runBlocks = (flags >> 2) == 1;
    for (size_t i = 9; i < size; ++i)
      format += runBlocks ? testing::RunBlockPiece(data[i]) : testing::kFormatPieces[data[i] % testing::kFormatPieceCount];
  } else {
    format = FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 9, size - 9));
  }
  const double values[] = {x, -x, 0, 1, -1, 45000.5, 0.25, 2958466};
  Completes([&] {
    const testing::TPlanMismatch mismatch = testing::CheckPlansAgainstWalk(format, values, std::size(values), &workbook);
    if (mismatch) {
      // Written whole: a format may hold NULs, which would end a %s.
      std::fwrite(mismatch.What.data(), 1, mismatch.What.size(), stderr);
      std::fputc('\n', stderr);
      __builtin_trap();
    }
  });
  TDazaDudFormatSettings::SetThreadOverride(nullptr);
  return 0;
}
