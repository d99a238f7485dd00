#pragma once

#include "analysis/FitSettings.h"

namespace vorn::analysis {

// Where a running fit is: the peak count being fitted (the i-th of n counts of an automatic
// fit; 1 of 1 otherwise) and the start being solved for it.
struct FitProgress {
    int peakCount = 0;
    int countIndex = 0; // from 1
    int countTotal = 0;
    int startIndex = 0; // from 1
};

// The stages of a fit, in the order it passes through those its settings and its curve ask for.
// An analysis of counts whose Poisson fit reaches their noise goes through them again by the
// Poisson likelihood, the counts then refitted instead of searched.
enum class FitStage {
    Counts,          // the counts and backgrounds searched: StartBegun tells each start
    Refit,           // each count fitted again by another objective, from the fit it had
    Kinetics,        // each peak's kinetics chosen by BIC: a step for each kinetics tried
    EnergyIntervals, // the likelihood's profile in the E of each peak
    PoissonProbe,    // counts: the model kept fitted by the Poisson likelihood as well
};

struct StageProgress {
    FitStage stage = FitStage::Counts;
    // The objective of the analysis the stage is part of.
    Likelihood likelihood = Likelihood::LeastSquares;
    int step = 0; // from 1; 0 for a stage that counts no steps
    int steps = 0;
};

// Lets the caller of a fit (the window runs it on a worker thread) follow it and stop it.
//
// The contract: a fit calls its observer's functions one at a time, never two at once, each on
// whichever of the fit's threads reached the point (the caller's, or a helper of the scheduler
// that runs the fit's searches in parallel), and every call has returned when the fit does. An
// observer needs no lock of its own for what only these functions touch; what another thread
// changes (the window's stop button) it must read safely, as an atomic.
class FitObserver {
public:
    virtual ~FitObserver() = default;
    // Asked between iterations of the solver, between starts and between peak counts; true ends
    // the fit with EFitCancelled.
    virtual bool StopRequested() { return false; }
    // Told before each start is solved.
    virtual void StartBegun(const FitProgress& progress) { (void)progress; }
    // Told as the fit enters a stage, and before each of its steps where it counts them.
    virtual void StageBegun(const StageProgress& progress) { (void)progress; }
};

} // namespace vorn::analysis
