kestrow_fuzz(ofx_reader_fuzz SOURCES output/OFXReaderFuzz.cpp DEPS output parsing)
