kestrow_bench(road_hostile_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/road_hostile_bench.cpp DEPS conversion)
