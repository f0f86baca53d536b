// Instruction sets beyond the compiler's baseline that the processor running
// the program offers (and the system saves the registers of), asked once.
// False where the compiler cannot ask, as on processors other than x86-64.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WINDOW_RANKS_X86_64 1
// The answer for one instruction set, asked the first time.
#define WINDOW_RANKS_CPU_HAS(name)                                   \
    {                                                                \
        static const bool has = __builtin_cpu_supports(name);        \
        return has;                                                  \
    }
#else
#define WINDOW_RANKS_CPU_HAS(name) \
    { return false; }
#endif

namespace core {

inline bool cpu_has_avx2() WINDOW_RANKS_CPU_HAS("avx2")
inline bool cpu_has_avx512f() WINDOW_RANKS_CPU_HAS("avx512f")
inline bool cpu_has_avx512bw() WINDOW_RANKS_CPU_HAS("avx512bw")
inline bool cpu_has_avx512vbmi() WINDOW_RANKS_CPU_HAS("avx512vbmi")

}  // namespace core

#undef WINDOW_RANKS_CPU_HAS
