// Arithmetic helpers the show relies on: float-to-integer truncation and 32-bit float rounding.
#pragma once
#include <cmath>
#include <cstdint>

// Converts a floating-point value to a signed 32-bit integer by truncation toward zero, as the
// x87 FPU does: an infinite, undefined or out-of-range value gives -2147483648.
inline int32_t truncToInt32(long double value) {
    if (!(value > -2147483649.0L && value < 2147483648.0L)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// truncToInt32(exact()) for a value that exact() computes in extended precision, given a
// double-precision estimate of it that is off by less than 1e-9: unless the estimate lies within
// 1e-9 of an integer, the two lie strictly between the same two integers and truncate alike, so
// only there is the slower exact() evaluated (and so also for an estimate that is not a number).
template <typename Exact>
inline int32_t truncViaEstimate(double estimate, Exact exact) {
    if (std::fabs(estimate) < 2147483647.0) {
        const int32_t whole = truncToInt32(estimate);
        const double part = std::fabs(estimate - whole);  // 0 <= part < 1
        if (part > 1e-9 && part < 1.0 - 1e-9) return whole;
    }
    return truncToInt32(exact());
}

// Rounds a value to a 32-bit float, as storing it into a float variable does.
inline float toFloat32(long double value) { return static_cast<float>(value); }

// 32-bit two's-complement helpers for code that must wrap on purpose.
inline int32_t wrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrapMul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
