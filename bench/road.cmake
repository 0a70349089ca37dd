kestrow_bench(road_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_bench.cpp DEPS conversion)
