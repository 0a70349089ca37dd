kestrow_fuzz(sst_fuzz SOURCES workbook_model/SstFuzz.cpp DEPS workbook_model)
kestrow_fuzz(cell_records_fuzz SOURCES workbook_model/CellRecordsFuzz.cpp DEPS workbook_model)
