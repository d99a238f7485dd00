#pragma once

#include <cstddef>
#include <vector>

namespace vorn::analysis {

// Counting data (a glow curve in photon counts) is Poisson: its variance is its mean, so the
// likelihood of a model mu for counts y is maximised by the smallest deviance
//     D = 2 sum [mu - y + y ln(y / mu)]        (y ln y/mu = 0 for y = 0),
// and least squares on the signed roots r = sign(mu - y) sqrt(d) of its terms (the deviance
// residuals) minimises exactly D. The weights come from the model, never from the data: weighting
// by 1/y instead favours points that happen to fall low and pulls the fit down.
//
// A model that falls to zero where counts were seen would cost an infinite deviance. Below
// `floor` the mean the likelihood sees is floor^2 / (2 floor - mu) instead, which joins mu with
// its slope at mu = floor and stays positive for any mu (a background may go negative): such
// points cost much, as they should, but finitely.
struct PoissonResidual {
    double value; // r
    double slope; // dr / dmu
};

PoissonResidual DevianceResidual(double count, double mean, double floor);

// One term d of the deviance, and of -2 ln L = 2 [mu - y ln mu + ln y!], with the same floor.
double DevianceTerm(double count, double mean, double floor);
double MinusTwoLogPoisson(double count, double mean, double floor);

// The mean as the likelihood sees it, with its derivative in mu.
struct FlooredMean {
    double value;
    double slope;
};
FlooredMean FloorMean(double mean, double floor);

} // namespace vorn::analysis
