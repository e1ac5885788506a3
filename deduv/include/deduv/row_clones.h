#pragma once
// Row loops also built for newer instruction sets, picked at load time (a
// one-instruction floor, wider vectors, cheaper loads). None of them has FMA,
// so no multiply and add can be fused and every build gives the same floats.
// The load-time choice runs before the sanitizer runtimes start, so
// sanitizer builds keep one version.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__CUDACC__)
#define VELLORA_ROW_CLONES __attribute__((target_clones("avx512f", "avx2", "sse4.1", "default")))
#else
#define VELLORA_ROW_CLONES
#endif

// Everything the function calls inlined into it (and so into each clone).
#if defined(__GNUC__) && !defined(__clang__) && !defined(__CUDACC__)
#define VELLORA_FLATTEN __attribute__((flatten))
#else
#define VELLORA_FLATTEN
#endif
