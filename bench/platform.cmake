kestrow_bench(platform_bench SOURCES platform/DecodeBench.cpp DEPS platform)
