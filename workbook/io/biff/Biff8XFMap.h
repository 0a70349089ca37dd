// Where the XF records of a record-stream file went: the file numbers its
// cell formats and style formats in one sequence, the workbook keeps them in
// two lists. The map is filled while the workbook globals are read and
// answers every later cell, row and column XF lookup of the load.
#pragma once

#include "workbook/model/CellFormats.h"
#include "workbook/model/XFMap.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kestrow {

class TBiff8XFMap final : public TXFMap {
 public:
  // Offset of the target XF index in an XFEXT body (after the 12-byte
  // future-record header and a reserved word).
  static constexpr int64_t kXFExtTargetOffset = 14;

  // The lists are the workbook's and outlive the map.
  TBiff8XFMap(TXFRecordList& styleXFs, TXFRecordList& cellXFs) : FStyleXFs(styleXFs), FCellXFs(cellXFs) {}

  // The next file XF: appended to the style list when it is a style format,
  // else to the cell list.
  void Add(TRecordPtr<TXFRecord> xf);

  // File XF 0, and a file XF that is out of range or a style format, give 0.
  int32_t GetCellXF2007(int32_t fileXF) const override;
  // A file XF out of range or a cell format gives 0.
  int32_t GetStyleXF2007(int32_t fileParent) const override;
  // The index in the list the XF went to; out of range: 0 and not a style.
  int32_t GetXF2007(int32_t fileXF, bool& isStyle) const;
  // Pocket Excel files append their formats after the workbook's own.
  static int32_t GetPxlCellXF2007(int32_t fileXF, int32_t offset) { return fileXF + offset; }

  // Hands an XFEXT body to the format its target XF index names; a target
  // out of range, or a body too short to name one, is ignored.
  void AddExt(const TBytes& xfExtBody);
  void AddExt(std::span<const TBytes> xfExtBodies);

  // Formats in both lists.
  int32_t Get_Count() const { return FStyleXFs.Count() + FCellXFs.Count(); }
  // File XFs added so far.
  int32_t EntryCount() const { return static_cast<int32_t>(FPositions.size()); }

 private:
  const TBiff8XFPos* Entry(int32_t fileXF) const;

  TXFRecordList& FStyleXFs;
  TXFRecordList& FCellXFs;
  // Entry n is file XF n: CellXF holds the index of a cell format, StyleXF
  // that of a style format, the other field is 0.
  std::vector<TBiff8XFPos> FPositions;
};

}  // namespace kestrow
