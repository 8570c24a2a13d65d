// Tests of the table-driven quotients against the processor's truncating division.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine3d/exact_divide.h"

namespace {

// The reference: truncating division, with -1 negating by wrap-around.
int32_t plainQuotient(int32_t dividend, int32_t divisor) {
    if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
    return dividend / divisor;
}

uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Dividends where a quotient changes or the range ends: around 0, around each multiple of the
// divisor near both ends of the range, and the ends themselves.
std::vector<int32_t> edgeDividends(int32_t divisor) {
    std::vector<int32_t> out = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MAX - 1};
    const int64_t d = divisor < 0 ? -int64_t{divisor} : int64_t{divisor};
    for (int64_t k : {int64_t{1}, int64_t{2}, int64_t{3}, INT32_MAX / d, INT32_MAX / d - 1, (INT32_MAX / d) / 2})
        for (int64_t delta = -2; delta <= 2; ++delta)
            for (int64_t sign : {1, -1}) {
                const int64_t n = sign * (k * d + delta);
                if (n >= INT32_MIN && n <= INT32_MAX) out.push_back(static_cast<int32_t>(n));
            }
    return out;
}

}  // namespace

TEST(ExactDivide, ReciprocalsMatchTheDivisionForEveryTableDivisor) {
    uint64_t state = 14;
    for (int32_t d = 1; d < reciprocalLimit; ++d) {
        std::vector<int32_t> dividends = edgeDividends(d);
        for (int i = 0; i < 3000; ++i) {
            const uint64_t r = nextRandom(state);
            // Half over the whole range, half small, where the quotients of the fillers mostly lie.
            dividends.push_back(i % 2 ? static_cast<int32_t>(static_cast<uint32_t>(r))
                                      : static_cast<int32_t>(r % 200001) - 100000);
        }
        for (int32_t n : dividends) {
            ASSERT_EQ(exactDivide(n, d), plainQuotient(n, d)) << n << " / " << d;
#if defined(__SIZEOF_INT128__)
            ASSERT_EQ(divideByReciprocal(n, reciprocalTable[static_cast<size_t>(d)]), plainQuotient(n, d)) << n << " / " << d;
#endif
        }
    }
}

TEST(ExactDivide, DivisorsOutsideTheTableDivide) {
    const int32_t divisors[] = {-1, -2, -3, -1023, -1024, INT32_MIN, INT32_MIN + 1, reciprocalLimit,
                                reciprocalLimit + 1, 65536, 1 << 20, 1 << 30, 1000003, INT32_MAX};
    uint64_t state = 41;
    for (int32_t d : divisors) {
        EXPECT_FALSE(hasReciprocal(d)) << d;
        std::vector<int32_t> dividends = edgeDividends(d);
        for (int i = 0; i < 2000; ++i) dividends.push_back(static_cast<int32_t>(static_cast<uint32_t>(nextRandom(state))));
        for (int32_t n : dividends) ASSERT_EQ(exactDivide(n, d), plainQuotient(n, d)) << n << " / " << d;
    }
    // The quirk of the -1 divisor: the one quotient that does not fit wraps instead of faulting.
    EXPECT_EQ(exactDivide(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(exactDivide(INT32_MIN, 1), INT32_MIN);
    EXPECT_EQ(exactDivide(-7, 2), -3);  // toward zero, not down
    EXPECT_EQ(exactDivide(7, -2), -3);
}

TEST(ExactDivide, TableCoversTheSmallPositiveDivisorsOnly) {
#if defined(SEVENTY_RECIPROCAL_DIVISION)
    EXPECT_TRUE(hasReciprocal(1));
    EXPECT_TRUE(hasReciprocal(reciprocalLimit - 1));
#endif
    EXPECT_FALSE(hasReciprocal(0));
    EXPECT_FALSE(hasReciprocal(reciprocalLimit));
    EXPECT_EQ(reciprocalTable[1], uint64_t{1} << 63);
    EXPECT_EQ(reciprocalTable[3], 0x2AAAAAAAAAAAAAABull);  // 2^63 / 3 rounded up
}

TEST(ExactDivide, FourLanesAtOnceMatchTheDivision) {
    uint64_t state = 4;
    std::vector<int32_t> divisors = {-1, -2, -1024, INT32_MIN, reciprocalLimit, 70000, 65536, 1 << 30, INT32_MAX};
    for (int32_t d = 1; d < reciprocalLimit; ++d) divisors.push_back(d);
    for (int32_t d : divisors) {
        std::vector<int32_t> dividends = edgeDividends(d);
        for (int i = 0; i < 400; ++i) dividends.push_back(static_cast<int32_t>(static_cast<uint32_t>(nextRandom(state))));
        // Each dividend in every lane, beside neighbours of both signs.
        for (size_t i = 0; i + 3 < dividends.size(); ++i) {
            const Lanes in = {static_cast<uint32_t>(dividends[i]), static_cast<uint32_t>(dividends[i + 1]),
                              static_cast<uint32_t>(dividends[i + 2]), static_cast<uint32_t>(dividends[i + 3])};
            const Lanes all = divideLanes(in, d), two = divideLanes<2>(in, d), one = divideLanes<1>(in, d);
            for (int k = 0; k < 4; ++k) {
                const int32_t n = dividends[i + static_cast<size_t>(k)];
                ASSERT_EQ(static_cast<int32_t>(all[k]), plainQuotient(n, d)) << n << " / " << d << " in lane " << k;
                ASSERT_EQ(static_cast<int32_t>(two[k]), k < 2 ? plainQuotient(n, d) : 0) << n << " / " << d << " in lane " << k;
                ASSERT_EQ(static_cast<int32_t>(one[k]), k < 1 ? plainQuotient(n, d) : 0) << n << " / " << d << " in lane " << k;
            }
        }
    }
}
