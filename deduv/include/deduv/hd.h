#pragma once
#if defined(__CUDACC__)
#define VELLORA_HD __host__ __device__
#else
#define VELLORA_HD
#endif
