kestrow_bench(hash_flood_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/hash_flood_bench.cpp DEPS workbook_text model ZLIB::ZLIB)
