// Exact truncating quotients of 32-bit integers by small divisors, through a table of reciprocals.
#pragma once
#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Divisors 1 .. reciprocalLimit - 1 have a reciprocal in the table; others take the division.
inline constexpr int32_t reciprocalLimit = 1024;

// Whether to use the table for this divisor: on processors whose multiplier gives the upper 64
// bits of a 64 x 64-bit product in one instruction; elsewhere (WebAssembly) every quotient comes
// from the plain division.
#if defined(__SIZEOF_INT128__) && (defined(__x86_64__) || defined(__aarch64__))
#define SEVENTY_RECIPROCAL_DIVISION 1
#endif
inline bool hasReciprocal(int32_t divisor) {
#if defined(SEVENTY_RECIPROCAL_DIVISION)
    return divisor > 0 && divisor < reciprocalLimit;
#else
    (void)divisor;
    return false;
#endif
}

// reciprocal(d) = ceil(2^63 / d), a 64-bit unsigned fixed-point reciprocal with 63 fraction bits.
//
// Why the product gives the exact quotient: let d be in 1 .. 1023, c = ceil(2^63 / d), so that
// c * d = 2^63 + e with 0 <= e < d. For a magnitude n in 0 .. 2^31 write n = q * d + r with
// 0 <= r < d. Then n * c / 2^63 = n / d + n * e / (d * 2^63) = q + (r + n * e / 2^63) / d, and
// n * e < 2^31 * 2^10 = 2^41 < 2^63, so r + n * e / 2^63 < r + 1 <= d: the whole part is q.
// The product (2n) * c < 2^32 * 2^63 fits in 128 bits, and its upper 64 bits are n * c / 2^63
// rounded down: one 64 x 64 -> 128-bit multiplication per quotient.
constexpr uint64_t reciprocalOf(int32_t divisor) {
    return ((uint64_t{1} << 63) - 1) / static_cast<uint64_t>(divisor) + 1;
}

inline constexpr std::array<uint64_t, reciprocalLimit> reciprocalTable = [] {
    std::array<uint64_t, reciprocalLimit> table{};
    for (int32_t d = 1; d < reciprocalLimit; ++d) table[static_cast<size_t>(d)] = reciprocalOf(d);
    return table;
}();

#if defined(__SIZEOF_INT128__)
// The quotient of `dividend` by the divisor whose reciprocal is given, truncated toward zero:
// the quotient of the magnitude with the dividend's sign. -2147483648 has the magnitude 2^31 and
// gives -2147483648 / 1 = -2147483648 as the division does.
inline int32_t divideByReciprocal(int32_t dividend, uint64_t reciprocal) {
    const uint32_t sign = static_cast<uint32_t>(dividend >> 31);  // 0 or all ones
    const uint32_t magnitude = (static_cast<uint32_t>(dividend) ^ sign) - sign;
    __extension__ using Wide = unsigned __int128;
    const auto quotient = static_cast<uint32_t>((static_cast<Wide>(uint64_t{magnitude} << 1) * reciprocal) >> 64);
    return static_cast<int32_t>((quotient ^ sign) - sign);
}
#endif

// Signed division truncating toward zero for every pair of 32-bit integers but a divisor of 0: a
// divisor of -1 negates with wrap-around (-2147483648 / -1 gives -2147483648, not a fault).
inline int32_t exactDivide(int32_t dividend, int32_t divisor) {
#if defined(SEVENTY_RECIPROCAL_DIVISION)
    if (divisor > 0 && (divisor & (divisor - 1)) == 0) {
        // A power of two 2^k: a negative dividend gains 2^k - 1 before the arithmetic shift, so
        // that the quotient is truncated toward zero (the sum cannot overflow).
        const int k = __builtin_ctz(static_cast<unsigned>(divisor));
        const int32_t bias = static_cast<int32_t>(static_cast<uint32_t>(dividend >> 31) >> (31 - k) >> 1);
        return (dividend + bias) >> k;
    }
    if (hasReciprocal(divisor)) return divideByReciprocal(dividend, reciprocalTable[static_cast<size_t>(divisor)]);
#endif
    if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
    return dividend / divisor;
}

// Four 32-bit lanes in one vector register (GCC and Clang vector extensions; lowered to scalar
// code where the target has no such registers). Unsigned, so that sums and differences wrap.
using Lanes = uint32_t __attribute__((vector_size(16)));

// The signed quotients of the four lanes by one divisor, each truncated toward zero as
// exactDivide gives it. With SSE2, a divisor from the table divides all four lanes at once: the
// 64-bit reciprocal c = ch 2^32 + cl gives n c / 2^63 rounded down = (n ch + (n cl >> 32)) >> 31
// (the dropped lower half of n cl is below 1 in the last place), each product 32 x 32 -> 64 bits
// and the sum below 2^63, for each magnitude n <= 2^31.
// Only the first `used` lanes are divided (the others give 0); a single one is divided alone.
template <int used = 4>
[[gnu::always_inline]] inline Lanes divideLanes(Lanes dividends, int32_t divisor) {
    static_assert(used >= 0 && used <= 4, "four lanes");
#if defined(__SSE2__) && defined(SEVENTY_RECIPROCAL_DIVISION)
    const Lanes usedLanes = {~0u, used > 1 ? ~0u : 0u, used > 2 ? ~0u : 0u, used > 3 ? ~0u : 0u};
    if (used > 1 && divisor > 0 && (divisor & (divisor - 1)) == 0) {
        // A power of two 2^k: a negative dividend gains 2^k - 1 before the arithmetic shift, so
        // that the quotient is truncated toward zero (the sum cannot overflow).
        const int k = __builtin_ctz(static_cast<unsigned>(divisor));
        const __m128i n = reinterpret_cast<__m128i>(dividends);
        const __m128i bias = _mm_srl_epi32(_mm_srai_epi32(n, 31), _mm_cvtsi32_si128(32 - k));
        return reinterpret_cast<Lanes>(_mm_sra_epi32(_mm_add_epi32(n, bias), _mm_cvtsi32_si128(k))) & usedLanes;
    }
    if (used > 1 && hasReciprocal(divisor)) {
        const uint64_t reciprocal = reciprocalTable[static_cast<size_t>(divisor)];
        const __m128i n = reinterpret_cast<__m128i>(dividends);
        const __m128i sign = _mm_srai_epi32(n, 31);
        const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(n, sign), sign);
        const __m128i low = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(reciprocal)));
        const __m128i high = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(reciprocal >> 32)));
        // Lanes 0 and 2, then lanes 1 and 3 moved down into their places.
        const __m128i even = magnitude, odd = _mm_srli_epi64(magnitude, 32);
        const __m128i evenSum = _mm_add_epi64(_mm_mul_epu32(even, high), _mm_srli_epi64(_mm_mul_epu32(even, low), 32));
        const __m128i oddSum = _mm_add_epi64(_mm_mul_epu32(odd, high), _mm_srli_epi64(_mm_mul_epu32(odd, low), 32));
        const __m128i quotients = _mm_or_si128(_mm_srli_epi64(evenSum, 31), _mm_slli_epi64(_mm_srli_epi64(oddSum, 31), 32));
        return reinterpret_cast<Lanes>(_mm_sub_epi32(_mm_xor_si128(quotients, sign), sign)) & usedLanes;
    }
#endif
    // Lane by lane, written out: a loop over the lanes would pass them through memory.
    auto lane = [&](int i) { return static_cast<uint32_t>(exactDivide(static_cast<int32_t>(dividends[i]), divisor)); };
    Lanes out = {0, 0, 0, 0};
    if constexpr (used > 0) out[0] = lane(0);
    if constexpr (used > 1) out[1] = lane(1);
    if constexpr (used > 2) out[2] = lane(2);
    if constexpr (used > 3) out[3] = lane(3);
    return out;
}
