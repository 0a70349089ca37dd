// .xls files of runs of small records: millions of records of a few bytes
// each, or one record followed by millions of CONTINUE records, in a sheet
// or in the globals. A reader that keeps an object per record pays many
// times the file for them.
#pragma once

#include "tests/support/HostileWorkbooks.h"

#include <cstdint>
#include <vector>

namespace kestrow::testing::hostile {

// count records of id, each of bodyBytes bytes (7, 8, 9, ...).
struct TRecordRun {
  uint16_t Id = 0;
  size_t Count = 0;
  size_t BodyBytes = 0;
};

// Unknown to the reader, so kept as read.
constexpr uint16_t kUnknownRecordId = 0x0860;

// An .xls of one sheet whose first cell shows "ok" (shared string 0), with
// the runs after the sheet's first cell, or at the end of the globals.
inline Bytes RecordRunsXls(const std::vector<TRecordRun>& runs, bool inGlobals = false) {
  kestrow::test::BiffStreamBuilder w;
  auto write = [&w, &runs] {
    for (const TRecordRun& run : runs) {
      TBytes body(run.BodyBytes);
      for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(7 + i);
      for (size_t i = 0; i < run.Count; ++i) w.Record(run.Id, body);
    }
  };
  w.Bof(5);
  const size_t sheetAt = w.BoundSheet(u"Sheet1");
  kestrow::Body sst;
  sst.D(1).D(1).W(2).B(0).B('o').B('k');
  w.Record(0x00FC, sst.b);
  if (inGlobals) write();
  w.Eof();
  w.PatchHere(sheetAt);
  w.Bof(0x10);
  w.Record(0x00FD, kestrow::test::LabelSstBody(0, 0, 0, 0));
  if (!inGlobals) write();
  w.Eof();
  return TCompoundBuilder().Stream(u"Workbook", w.Bytes).Build().bytes;
}

// One unknown record of two bytes followed by count CONTINUE records of
// continueBytes each.
inline Bytes ContinuedRecordXls(size_t count, size_t continueBytes, bool inGlobals = false) {
  return RecordRunsXls({{kUnknownRecordId, 1, 2}, {0x003C, count, continueBytes}}, inGlobals);
}

}  // namespace kestrow::testing::hostile
