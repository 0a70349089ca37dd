// Whether vector instructions are compiled in. Every use of them lives in
// platform/, beside a scalar form of the same function that is always
// compiled, so the program builds on machines without SSE2 (arm64) and the
// tests can run the scalar forms: a build configured with KESTROW_VECTOR=OFF
// defines KESTROW_SCALAR_ONLY and takes the scalar forms everywhere.
#pragma once

#if defined(__SSE2__) && !defined(KESTROW_SCALAR_ONLY)
#define KESTROW_SSE2 1
#include <emmintrin.h>
#else
#define KESTROW_SSE2 0
#endif
