kestrow_bench(workbook_hostile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/workbook_hostile_bench.cpp DEPS conversion workbook_text ZLIB::ZLIB)
