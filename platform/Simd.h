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

// Carry-less multiplication (PCLMULQDQ, with SSE4.1) is not part of the
// base instruction set: a function that uses it is compiled for it alone
// (KESTROW_CLMUL_TARGET) and called only once the processor has said that
// it has it.
#if KESTROW_SSE2 && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define KESTROW_CLMUL 1
#define KESTROW_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))
#include <immintrin.h>
#else
#define KESTROW_CLMUL 0
#endif
