kestrow_fuzz(road_fuzz SOURCES road/RoadFuzz.cpp DEPS conversion)
