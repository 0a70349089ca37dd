kestrow_fuzz(platform_text_fuzz SOURCES platform/TextFuzz.cpp DEPS platform)
