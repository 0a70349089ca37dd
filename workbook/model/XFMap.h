// How a loader turns the cell-format indexes of a file into the workbook's:
// record-stream files number their XF records in one list of styles and cell
// formats, the workbook keeps two lists.
#pragma once

#include <cstdint>

namespace kestrow {

class TXFMap {
 public:
  virtual ~TXFMap() = default;
  // The workbook's cell-format index for a file's XF index.
  virtual int32_t GetCellXF2007(int32_t fileXF) const = 0;
  // The workbook's style-format index for a file's parent XF index.
  virtual int32_t GetStyleXF2007(int32_t fileParent) const = 0;
};

}  // namespace kestrow
