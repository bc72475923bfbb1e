#pragma once
// The instruction sets of the processor the library runs on, each checked
// once, for the kernels chosen at run time (elsewhere the plain code runs).

#if defined(__GNUC__) && defined(__x86_64__)

namespace aledec::cpu {

inline bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// AVX-512 foundation and byte/word instructions.
inline bool hasAvx512() {
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}

// Those, 256-bit forms and 64-bit population counts.
inline bool hasAvx512Popcounts() {
    static const bool has =
        hasAvx512() && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vpopcntdq");
    return has;
}

// Those, 256-bit forms and byte permutes.
inline bool hasAvx512Permutes() {
    static const bool has =
        hasAvx512() && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
    return has;
}

} // namespace aledec::cpu

#endif
