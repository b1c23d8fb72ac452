// The error function of the equation language, from the regularised incomplete gamma
// function: erf(x) = sign(x) P(1/2, x^2).
//
// P is summed by its series below x = a + 1 and taken as 1 - Q above, Q by its continued
// fraction (modified Lentz form without the tiny-value guard); ln Gamma comes from the
// six-term Lanczos approximation. Both expansions stop at a relative change of 3e-7, so
// results carry about seven correct digits, not full double precision. Equations are
// validated against these values, so they must not be replaced by a library erf.
#pragma once

namespace quav::solver {

// ln Gamma(x) for x > 0.
double gammln(double x);
// P(a, x) by its series; gln receives ln Gamma(a). x <= 0 gives 0.
double gser(double a, double x, double& gln);
// Q(a, x) = 1 - P(a, x) by its continued fraction; gln receives ln Gamma(a).
double gcf(double a, double x, double& gln);
// P(a, x): the series when x < a + 1, else 1 - the continued fraction.
double gammp(double a, double x);
// The error function as the equation language computes it.
double derf(double x);

}  // namespace quav::solver
