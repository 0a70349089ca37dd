kestrow_fuzz(biff_cells_fuzz SOURCES workbook_io/BiffCellsFuzz.cpp DEPS workbook_io)
kestrow_fuzz(biff_sheet_records_fuzz SOURCES workbook_io/SheetRecordsFuzz.cpp DEPS workbook_io)
kestrow_fuzz(record_walk_fuzz SOURCES workbook_io/RecordWalkFuzz.cpp DEPS workbook_io)
