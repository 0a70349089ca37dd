kestrow_bench(workbook_budget_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_budget_bench.cpp DEPS workbook_text ZLIB::ZLIB)
