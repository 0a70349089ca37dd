kestrow_bench(output_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_bench.cpp DEPS output)
