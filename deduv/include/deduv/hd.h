#pragma once
#if defined(__CUDACC__)
#define VELLORA_HD __host__ __device__
#else
#define VELLORA_HD
#endif

// For the few per-pixel helpers whose call overhead outweighs their work.
#if defined(__CUDACC__)
#define VELLORA_INLINE __forceinline__
#elif defined(__GNUC__)
#define VELLORA_INLINE inline __attribute__((always_inline))
#else
#define VELLORA_INLINE inline
#endif
