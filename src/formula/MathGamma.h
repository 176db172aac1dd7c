// The Gamma function and the two arithmetic helpers it is built on.
#pragma once

// Gamma by W. J. Cody's rational Chebyshev approximation (reflection below 0, Stirling above 12).
// NaN gives NaN; the poles (0 and the negative whole numbers) and arguments beyond the range of the
// number type give infinity.
double MathGamma(double x);
long double MathGamma(long double x);

// x truncated toward zero, kept in floating point so no argument is out of range.
double MathTrunc(double x);
long double MathTrunc(long double x);

// a - MathTrunc(a / b) * b: the remainder with the sign of a.
double MathFmod(double a, double b);
long double MathFmod(long double a, long double b);
