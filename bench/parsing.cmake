kestrow_bench(parsing_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/parsing_bench.cpp DEPS parsing)
