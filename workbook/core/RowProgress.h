// How far a long workbook step got: reading a sheet's cells, or writing the
// active sheet as text. The step tells the row (from 1) it reached, at most
// once per row, on the thread that does the step, so that a caller can show
// its progress and keep its window responsive. It must return quickly; an
// exception it raises ends the step as the step's own failure would.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrow {

using TRowProgress = std::function<void(int32_t row)>;

}  // namespace kestrow
