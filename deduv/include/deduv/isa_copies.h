#pragma once
// Row loops built once for each instruction set, each copy in a file of its
// own so the copies compile in parallel. A loop file includes all it needs,
// then puts its loops between VELLORA_ISA_BEGIN and VELLORA_ISA_END in a
// namespace named VELLORA_ISA_NS; a file per copy defines VELLORA_ISA_COPY
// (0 the baseline, 1 AVX2, 2 AVX-512) and includes the loop file, and the
// caller picks a copy once with VELLORA_ISA_PICK. No copy has FMA and the
// build never contracts, so every copy gives the same floats.
//
// Only GCC on x86-64 builds the wider copies. Sanitizer builds keep the
// baseline alone: they check the code, not its speed.
#include <stdint.h>

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__) && \
    !defined(__SANITIZE_ADDRESS__) && !defined(__CUDACC__)
#define VELLORA_ISA_COPIES 1
#else
#define VELLORA_ISA_COPIES 0
#endif

#if defined(VELLORA_ISA_COPY)
#if VELLORA_ISA_COPY == 0
#define VELLORA_ISA_NS isa_base
#define VELLORA_ISA_BUILT 1
#define VELLORA_ISA_BEGIN
#define VELLORA_ISA_END
#elif VELLORA_ISA_COPY == 1
#define VELLORA_ISA_NS isa_avx2
#define VELLORA_ISA_BUILT VELLORA_ISA_COPIES
#define VELLORA_ISA_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define VELLORA_ISA_END _Pragma("GCC pop_options")
#elif VELLORA_ISA_COPY == 2
#define VELLORA_ISA_NS isa_avx512
#define VELLORA_ISA_BUILT VELLORA_ISA_COPIES
#define VELLORA_ISA_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f\")")
#define VELLORA_ISA_END _Pragma("GCC pop_options")
#else
#error "VELLORA_ISA_COPY is 0, 1 or 2"
#endif
#endif

namespace deduv::isa {

#if VELLORA_ISA_COPIES
// The widest copy this CPU runs (0, 1 or 2), checked once.
inline int32_t level() {
  static const int32_t widest = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
  return widest;
}

template <class F>
F pick(F base, F avx2, F avx512) {
  switch (level()) {
    case 2: return avx512;
    case 1: return avx2;
    default: return base;
  }
}
#endif

}  // namespace deduv::isa

// The copy of function fn of namespace ns (written in full) this CPU runs.
#if VELLORA_ISA_COPIES
#define VELLORA_ISA_PICK(ns, fn) ::deduv::isa::pick(&ns::isa_base::fn, &ns::isa_avx2::fn, &ns::isa_avx512::fn)
#else
#define VELLORA_ISA_PICK(ns, fn) (&ns::isa_base::fn)
#endif
