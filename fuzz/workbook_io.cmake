kestrow_fuzz(biff_cells_fuzz SOURCES workbook_io/BiffCellsFuzz.cpp DEPS workbook_io)
