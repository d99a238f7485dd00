#include "calc/ComputeCurve.h"

#include "calc/CheckedArithmetic.h"
#include "calc/Exception.h"
#include "calc/TrapezoidLookahead.h"

#include <cmath>
#include <memory>
#include <new>

namespace vorn {

namespace {

constexpr double NanoamperesPerAmpere = 1e9;
constexpr std::uint64_t TrapezoidsBetweenStopChecks = 4096;

// The upper end of one trapezoid, T' + h, is the lower end of the next once rounded to double.
// The two exponential arguments, each rounded to double, are then the same for most trapezoids,
// and the upper term's value is reused for the next lower term instead of being evaluated again.
struct RememberedTerm {
    double argument = 0;
    Extended value = 0;
    bool valid = false;
};

// The helpers of a long sweep; none when memory is short for the lookahead's blocks, as the
// sweep needs them only to be quicker.
std::unique_ptr<TrapezoidLookahead> StartLookahead(const CalcState& s, unsigned threads) {
    if (threads <= 1) {
        return nullptr;
    }
    try {
        return std::make_unique<TrapezoidLookahead>(s, threads - 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace

void ComputeCurve(CalcState& s, const PointConsumer& consumer, const SweepOptions& options) {
    using namespace checked;

    Exponential exp(options.onRangeError);
    RememberedTerm previousUpper;
    SweepObserver* const observer = options.observer;
    std::uint64_t trapezoids = 0;
    std::uint64_t points = 0;
    const unsigned threads = TrapezoidLookahead::ThreadsFor(s, options.threads);
    const std::unique_ptr<TrapezoidLookahead> lookahead = StartLookahead(s, threads);

    if (observer != nullptr) {
        observer->SweepStarting(SweepPointCount(s));
    }
    s.Temperature = s.StartTemperature;
    bool integralStarted = false;
    while (LessOrEqual(s.Temperature, s.EndTemperature)) {
        if (observer != nullptr && observer->StopRequested()) {
            throw EAbort();
        }
        if (!integralStarted) {
            s.Integral = 0;
            s.IntegrationTemperature = s.StartTemperature;
            integralStarted = true;
        }

        // The trapezoids up to just below T - h, compared in the extended format.
        const Extended d = Sub(s.Temperature, s.IntegrationStep);
        while (GreaterOrEqual(d, s.IntegrationTemperature)) {
            const double upperArgument =
                Store(Div(-Extended{s.ActivationEnergyJ},
                          Mul(Add(s.IntegrationTemperature, s.IntegrationStep), s.Boltzmann)));
            const TrapezoidLookahead::Terms* ahead = lookahead ? lookahead->Next() : nullptr;
            const Extended upperValue = ahead != nullptr && ahead->upperArgument == upperArgument
                                            ? exp.Evaluated(upperArgument, ahead->upperValue)
                                            : exp(upperArgument);
            s.UpperTerm = Store(upperValue);
            const double lowerArgument = Store(
                Div(-Extended{s.ActivationEnergyJ}, Mul(s.Boltzmann, s.IntegrationTemperature)));
            const bool reuse = previousUpper.valid && previousUpper.argument == lowerArgument;
            const bool evaluatedAhead =
                ahead != nullptr && ahead->lowerEvaluated && ahead->lowerArgument == lowerArgument;
            s.LowerTerm = Store(reuse            ? previousUpper.value
                                : evaluatedAhead ? exp.Evaluated(lowerArgument, ahead->lowerValue)
                                                 : exp(lowerArgument));
            previousUpper = {upperArgument, upperValue, true};
            const Extended halfStep = Mul(s.IntegrationStep, 0.5);
            const Extended termSum = Add(s.UpperTerm, s.LowerTerm);
            s.Integral = Store(Add(Mul(halfStep, termSum), s.Integral));
            s.IntegrationTemperature = Store(Add(s.IntegrationTemperature, s.IntegrationStep));

            if (++trapezoids % TrapezoidsBetweenStopChecks == 0 && observer != nullptr &&
                observer->StopRequested()) {
                throw EAbort();
            }
        }

        const Extended emission =
            Div(-Extended{s.ActivationEnergyJ}, Mul(s.Boltzmann, s.Temperature));
        const Extended depletion = Div(Mul(s.EscapeFrequency, s.Integral), s.HeatingRateSI);
        const double currentArgument = Store(Sub(emission, depletion));
        s.Current = Store(Mul(exp(currentArgument), s.CurrentFactor));
        s.Current = Store(Mul(s.Current, NanoamperesPerAmpere));

        consumer(s.Temperature, s.Current);

        if (Greater(s.Current, s.PeakCurrent)) {
            s.PeakCurrent = s.Current;
            s.PeakTemperature = s.Temperature;
        }
        s.Temperature = Store(Add(1.0, s.Temperature));

        if (observer != nullptr) {
            observer->PointDone(++points);
        }
    }
}

std::uint64_t SweepPointCount(const CalcState& s) {
    // Negated so that a NaN limit also gives 0.
    if (!(s.EndTemperature >= s.StartTemperature)) {
        return 0;
    }
    // From 200 to 400.5 the span floors to 200, and the starting point makes it 201.
    const Extended span = std::floor(Extended{s.EndTemperature} - s.StartTemperature);
    return static_cast<std::uint64_t>(span) + 1;
}

} // namespace vorn
