kestrow_fuzz(ini_fuzz SOURCES ini_fuzz.cpp DEPS platform)
