// Elementary functions from +, -, *, /, sqrt and floor only, so that the generated data is the same
// bytes whatever the C library (glibc's atan2f and tanhf, for one, changed between releases).
#pragma once

double steadySin(double x);
double steadyCos(double x);
double steadyExp(double x);
double steadyLog(double x);        // x > 0; 0 gives -infinity, below 0 not a number
double steadyPow(double x, double y);  // x >= 0, or x < 0 with a whole y
double steadyAtan2(double y, double x);
double steadyTanh(double x);
double steadyHypot(double x, double y);

// The float forms compute in double and round once.
inline float steadySin(float x) { return static_cast<float>(steadySin(static_cast<double>(x))); }
inline float steadyCos(float x) { return static_cast<float>(steadyCos(static_cast<double>(x))); }
inline float steadyExp(float x) { return static_cast<float>(steadyExp(static_cast<double>(x))); }
inline float steadyPow(float x, float y) {
    return static_cast<float>(steadyPow(static_cast<double>(x), static_cast<double>(y)));
}
inline float steadyAtan2(float y, float x) {
    return static_cast<float>(steadyAtan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float steadyTanh(float x) { return static_cast<float>(steadyTanh(static_cast<double>(x))); }
inline float steadyHypot(float x, float y) {
    return static_cast<float>(steadyHypot(static_cast<double>(x), static_cast<double>(y)));
}
