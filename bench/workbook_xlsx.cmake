kestrow_bench(workbook_xlsx_bench SOURCES workbook_xlsx_bench.cpp DEPS workbook_text ZLIB::ZLIB)
