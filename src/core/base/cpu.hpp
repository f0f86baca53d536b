// Instruction sets beyond the compiler's baseline that the processor running
// the program offers (and the system saves the registers of), asked once.
// False where the compiler cannot ask, as on processors other than x86-64.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WINDOW_RANKS_X86_64 1
#endif

namespace core {

inline bool cpu_has_avx2() {
#if defined(WINDOW_RANKS_X86_64)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

inline bool cpu_has_avx512f() {
#if defined(WINDOW_RANKS_X86_64)
    static const bool has = __builtin_cpu_supports("avx512f");
    return has;
#else
    return false;
#endif
}

inline bool cpu_has_avx512bw() {
#if defined(WINDOW_RANKS_X86_64)
    static const bool has = __builtin_cpu_supports("avx512bw");
    return has;
#else
    return false;
#endif
}

inline bool cpu_has_avx512vbmi() {
#if defined(WINDOW_RANKS_X86_64)
    static const bool has = __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

}  // namespace core
