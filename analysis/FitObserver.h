#pragma once

namespace vorn::analysis {

// Where a running fit is: the peak count being fitted (the i-th of n counts of an automatic
// fit; 1 of 1 otherwise) and the start being solved for it.
struct FitProgress {
    int peakCount = 0;
    int countIndex = 0; // from 1
    int countTotal = 0;
    int startIndex = 0; // from 1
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
};

} // namespace vorn::analysis
