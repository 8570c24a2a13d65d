// Elementary functions from +, -, *, /, sqrt and floor only, the same on every machine and library.
#include "steady_math.h"

#include <cmath>
#include <limits>

#include "base/arith.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double halfPi = 1.57079632679489661923;
// pi/2 and ln 2 in two parts: the first has its low bits clear, so that k times it is exact.
constexpr double halfPiHigh = 1.57079632673412561417e+00, halfPiLow = 6.07710050650619224932e-11;
constexpr double ln2High = 6.93147180369123816490e-01, ln2Low = 1.90821492927058770002e-10;
constexpr double ln2 = 0.69314718055994530942;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Taylor series of sin and cos on |r| <= pi/4 (the first omitted term is below 1e-19).
double sinNear(double r) {
    const double z = r * r;
    double p = 1.0 / 355687428096000.0;  // 1/17!
    const double inverse[] = {-1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                              -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0};
    for (double c : inverse) p = p * z + c;
    return r * p;
}

double cosNear(double r) {
    const double z = r * r;
    double p = 1.0 / 6402373705728000.0;  // 1/18!
    const double inverse[] = {-1.0 / 20922789888000.0, 1.0 / 87178291200.0, -1.0 / 479001600.0, 1.0 / 3628800.0,
                              -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5};
    for (double c : inverse) p = p * z + c;
    return 1.0 - z * p;
}

// x as k * pi/2 + r with |r| <= pi/4 (about; exact enough for |x| below a million); the
// quadrant k mod 4 in 0..3.
double reduceQuarter(double x, int& quadrant) {
    const double k = std::floor(x / halfPi + 0.5);
    double q = std::fmod(k, 4.0);
    if (q < 0) q += 4.0;
    quadrant = truncToInt32(q);
    return (x - k * halfPiHigh) - k * halfPiLow;
}

// 1/n! for n = 0..17.
constexpr auto inverseFactorials = [] {
    struct Table {
        double at[18];
    } t{};
    double f = 1.0;
    for (int n = 0; n < 18; ++n) {
        if (n > 1) f *= n;
        t.at[n] = 1.0 / f;
    }
    return t;
}();

// e^r - 1 for |r| <= 0.5 (Taylor series to r^17).
double expMinusOneNear(double r) {
    double p = inverseFactorials.at[17];
    for (int n = 16; n >= 1; --n) p = p * r + inverseFactorials.at[n];
    return r * p;
}

// atan on |x| <= 1: halved twice (atan x = 2 atan(x / (1 + sqrt(1 + x^2)))) to |x| <= 0.2, then
// its series to x^27.
double atanNear(double x) {
    for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double z = x * x;
    double p = 0.0;
    for (int n = 13; n >= 0; --n) p = p * z + ((n % 2) ? -1.0 : 1.0) / (2.0 * n + 1.0);
    return 4.0 * x * p;
}

}  // namespace

double steadySin(double x) {
    if (!std::isfinite(x)) return notANumber;
    int quadrant = 0;
    const double r = reduceQuarter(x, quadrant);
    switch (quadrant) {
        case 0: return sinNear(r);
        case 1: return cosNear(r);
        case 2: return -sinNear(r);
        default: return -cosNear(r);
    }
}

double steadyCos(double x) {
    if (!std::isfinite(x)) return notANumber;
    int quadrant = 0;
    const double r = reduceQuarter(x, quadrant);
    switch (quadrant) {
        case 0: return cosNear(r);
        case 1: return -sinNear(r);
        case 2: return -cosNear(r);
        default: return sinNear(r);
    }
}

double steadyExp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.78) return infinity;
    if (x < -745.2) return 0.0;
    const double k = std::floor(x / ln2 + 0.5);
    const double r = (x - k * ln2High) - k * ln2Low;  // |r| <= 0.35
    return std::ldexp(1.0 + expMinusOneNear(r), truncToInt32(k));
}

double steadyLog(double x) {
    if (std::isnan(x) || x < 0) return notANumber;
    if (x == 0) return -infinity;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // 0.5 <= m < 1
    if (m < 0.70710678118654752440) m *= 2.0, --e;
    // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.172: series to s^21.
    const double s = (m - 1.0) / (m + 1.0), z = s * s;
    double p = 0.0;
    for (int n = 10; n >= 0; --n) p = p * z + 1.0 / (2.0 * n + 1.0);
    return e * ln2High + (e * ln2Low + 2.0 * s * p);
}

double steadyPow(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return notANumber;
    if (y == 0) return 1.0;
    if (x == 0) return y > 0 ? 0.0 : infinity;
    if (x < 0) {
        if (std::floor(y) != y) return notANumber;
        const double magnitude = steadyExp(y * steadyLog(-x));
        return std::fmod(y, 2.0) != 0 ? -magnitude : magnitude;
    }
    return steadyExp(y * steadyLog(x));
}

double steadyAtan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return notANumber;
    if (x == 0) {
        if (y == 0) return std::signbit(x) ? (std::signbit(y) ? -pi : pi) : y;
        return y > 0 ? halfPi : -halfPi;
    }
    const double q = y / x;
    const double a = std::fabs(q) <= 1.0 ? atanNear(q) : (q > 0 ? halfPi : -halfPi) - atanNear(1.0 / q);
    if (x > 0) return a;
    return (y < 0 || (y == 0 && std::signbit(y))) ? a - pi : a + pi;
}

double steadyTanh(double x) {
    if (std::isnan(x)) return x;
    const double z = 2.0 * std::fabs(x);
    if (z > 44.0) return x > 0 ? 1.0 : -1.0;
    const double m = z <= 0.5 ? expMinusOneNear(z) : steadyExp(z) - 1.0;  // e^(2|x|) - 1
    const double t = m / (m + 2.0);
    return x < 0 ? -t : t;
}

double steadyHypot(double x, double y) { return std::sqrt(x * x + y * y); }
