kestrow_bench(names_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/names_bench.cpp DEPS parsing)
