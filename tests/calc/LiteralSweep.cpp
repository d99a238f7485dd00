/*
 * Computes the curve with two nested loops: the outer one steps the temperature by 1 K, the inner
 * one rebuilds the integral from T0 for each point. Operations run in extended precision, and
 * values are rounded to double only where Store is called. The places of those roundings and the
 * order of operations determine the last bits and the first fault, so moving one breaks the
 * comparison with ComputeCurve.
 */
#include "tests/calc/LiteralSweep.h"

#include "calc/CheckedArithmetic.h"

namespace vorn::testing {

void LiteralComputeCurve(CalcState& s, const PointConsumer& consumer, Exponential& exp,
                         LiteralSweepCounts* counts) {
    using namespace checked;

    auto countedExp = [&](double x) {
        if (counts != nullptr) {
            ++counts->exponentials;
        }
        return exp(x);
    };

    s.Temperature = s.StartTemperature;
    while (LessOrEqual(s.Temperature, s.EndTemperature)) {
        s.Integral = 0;
        s.IntegrationTemperature = s.StartTemperature;
        std::uint64_t trapezoids = 0;
        // The difference stays unrounded; storing it first could admit one trapezoid more.
        while (GreaterOrEqual(Sub(s.Temperature, s.IntegrationStep), s.IntegrationTemperature)) {
            // The upper term uses the unrounded sum, while T' is rounded when it advances. The
            // next lower term can therefore differ from this upper term and is computed afresh.
            const Extended upperSum = Add(s.IntegrationTemperature, s.IntegrationStep);
            const double u = Store(Div(-Extended{s.ActivationEnergyJ}, Mul(upperSum, s.Boltzmann)));
            s.UpperTerm = Store(countedExp(u));
            const double l = Store(
                Div(-Extended{s.ActivationEnergyJ}, Mul(s.Boltzmann, s.IntegrationTemperature)));
            s.LowerTerm = Store(countedExp(l));
            const Extended halfStep = Mul(s.IntegrationStep, 0.5);
            const Extended termSum = Add(s.UpperTerm, s.LowerTerm);
            s.Integral = Store(Add(Mul(halfStep, termSum), s.Integral));
            s.IntegrationTemperature = Store(Add(s.IntegrationTemperature, s.IntegrationStep));
            ++trapezoids;
        }
        if (counts != nullptr) {
            counts->trapezoidsPerPoint.push_back(trapezoids);
            counts->trapezoids += trapezoids;
        }

        const Extended emission =
            Div(-Extended{s.ActivationEnergyJ}, Mul(s.Boltzmann, s.Temperature));
        const Extended depletion = Div(Mul(s.EscapeFrequency, s.Integral), s.HeatingRateSI);
        const double c = Store(Sub(emission, depletion));
        // Stored in amperes before the scaling to nanoamperes, so it is rounded twice and either
        // store can overflow.
        s.Current = Store(Mul(countedExp(c), s.CurrentFactor));
        s.Current = Store(Mul(s.Current, 1e9));

        consumer(s.Temperature, s.Current);

        // A strict comparison keeps the first of several equal peaks.
        if (Greater(s.Current, s.PeakCurrent)) {
            s.PeakCurrent = s.Current;
            s.PeakTemperature = s.Temperature;
        }
        s.Temperature = Store(Add(1.0, s.Temperature));
    }
}

} // namespace vorn::testing
