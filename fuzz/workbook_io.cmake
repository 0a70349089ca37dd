kestrow_fuzz(record_walk_fuzz SOURCES workbook_io/RecordWalkFuzz.cpp DEPS workbook_io)
