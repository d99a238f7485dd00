#include "analysis/FitCurve.h"

#include "analysis/AnalysisError.h"
#include "analysis/EvaluateFit.h"
#include "analysis/HeatingRate.h"
#include "analysis/Messages.h"
#include "analysis/ReadingWarnings.h"
#include "analysis/TrapLifetime.h"
#include "analysis/fit/CountFits.h"
#include "analysis/fit/DescribeSolution.h"
#include "analysis/fit/EnergyIntervals.h"
#include "analysis/fit/FitChecks.h"
#include "analysis/fit/FitProblem.h"
#include "analysis/fit/FitStatistics.h"
#include "analysis/fit/ForEachOnThreads.h"
#include "analysis/fit/KineticsChoice.h"
#include "analysis/fit/KineticsRefinement.h"
#include "analysis/fit/MeasuredNoise.h"
#include "analysis/fit/MisfitWarnings.h"
#include "analysis/fit/ModelFreeEstimates.h"
#include "analysis/fit/ModelUncertainty.h"
#include "analysis/fit/PeakDictionary.h"
#include "analysis/fit/PeakSearch.h"
#include "analysis/fit/PeakWarnings.h"
#include "analysis/fit/PrepareFit.h"
#include "analysis/fit/SharedObserver.h"
#include "text/ShortestNumber.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <exception>
#include <new>

namespace vorn::analysis {

namespace {

// Whether the automatic count of a glow curve searches general order beside first order: when
// the count is automatic and no kinetics was asked for (or the kinetics are chosen automatically
// too, which starts from the count found here). A glow peak is seldom exactly first order, and in
// first order one peak of general order is split into pieces that the count's BIC rewards; the
// peers fit general order by default. A current's peaks are first order: a dipolar relaxation's
// depolarisation and a trap's emptying without retrapping (the calculation's model) both are.
bool SearchesGeneralOrder(const FitSettings& settings) {
    return !settings.peakCount && settings.peakKinetics.empty() &&
           settings.unit == CurrentUnit::Counts &&
           (settings.automaticKinetics || !settings.kineticsGiven);
}

// A curve whose measured noise lies below its resolution has none to tell its kind by: a model's
// values, a calculation's, rounded counts.
bool BelowResolution(const MeasuredNoise& noise, const std::vector<double>& values) {
    double largest = 0;
    for (const double y : values) {
        largest = std::max(largest, std::abs(y));
    }
    const double resolution = CurveResolution * largest;
    return noise.meanVariance && *noise.meanVariance < resolution * resolution;
}

std::string FirstUnsoundWarning(const Candidate& candidate) {
    for (const FitWarning& w : candidate.warnings) {
        if (Unsound({w})) {
            return w.message;
        }
    }
    return "";
}

// The kept model fitted by the Poisson likelihood instead, described: solved from its
// least-squares solution, as many peaks of the same kinetics on the same background.
std::optional<FitResult> FittedByPoisson(const Candidate& kept, const FitData& searched,
                                         const FitProblem& problem, FitObserver* observer) {
    FitData poisson = problem.DataFor(searched.kinetics, searched.background, Likelihood::Poisson);
    poisson.robust = false;
    poisson.peakKinetics = kept.blockKinetics;
    const ModelLayout layout = LayoutOf(poisson, kept.fit.peakCount);
    Solution solution = SolveFrom(poisson, layout, kept.fit.solution.parameters, kept.fit.fixed,
                                  observer, FinalSolve, Precision::Final);
    if (!solution.usable) {
        return std::nullopt;
    }
    const SolutionContext context{poisson,
                                  layout,
                                  kept.fit.fixed,
                                  problem.points.values,
                                  problem.points.multiplicity,
                                  problem.checked.heatingRate,
                                  problem.checked.area,
                                  problem.Unit()};
    return DescribeSolution(context, solution);
}

// One objective's analysis of the points, and for least squares on counts the dispersion of its
// kept model fitted by Poisson.
struct Analysis {
    FitResult result;
    std::optional<double> poissonDispersion;
    // The fits of every count searched, for another objective to start from.
    std::vector<Candidate> candidates;
};

// One search's curve: for one kinetics and one background, the points as the solver sees them,
// their averages for the search, and what fits and describes its counts.
struct Search {
    FitData data;
    FitData coarse;
    const CountFits* fits = nullptr;
    const PeakDictionary* dictionary = nullptr;
};

// Every search's counts, the searches in parallel on the fit's scheduler: each is deterministic,
// so the result does not depend on the timing. Each candidate's backgroundIndex is its search's
// index. A search that throws (a stop request) has its exception passed on once all have
// returned, the first search's first.
std::vector<Candidate> SearchEvery(const std::vector<Search>& searches,
                                   const std::vector<const CheckedFit::Counts*>& searchCounts) {
    std::vector<int> firstIndex = {1};
    for (std::size_t s = 1; s < searches.size(); ++s) {
        firstIndex.push_back(firstIndex.back() + searchCounts[s - 1]->highest -
                             searchCounts[s - 1]->lowest + 1);
    }
    std::vector<std::vector<Candidate>> found(searches.size());
    std::vector<std::exception_ptr> errors(searches.size());
    ForEachOnThreads(searches.size(), [&](std::size_t s) {
        try {
            found[s] = (*searches[s].fits)(*searchCounts[s], searches[s].data, searches[s].coarse,
                                           firstIndex[s]);
        } catch (...) {
            errors[s] = std::current_exception();
        }
    });
    std::vector<Candidate> candidates;
    for (std::size_t s = 0; s < searches.size(); ++s) {
        if (errors[s]) {
            std::rethrow_exception(errors[s]);
        }
        for (Candidate& c : found[s]) {
            c.backgroundIndex = s;
        }
        std::move(found[s].begin(), found[s].end(), std::back_inserter(candidates));
    }
    return candidates;
}

// One objective's analysis of the points: each series' counts searched for each background (at
// once, the searches in parallel), the choice among them, the kinetics, the model-free
// estimates, the uncertainty of the model and the peaks' warnings.
//
// With `refitFrom`, the fits of an automatic count by least squares that reach the noise, the
// counts are not searched again: each is fitted by this objective from where least squares left
// it (a model that describes the curve to its noise has its optima of both objectives side by
// side), and the one chosen is searched once more at its count, kinetics and background.
Analysis Analyse(const std::vector<FitProblem>& series, Likelihood likelihood,
                 SharedObserver& shared, bool probePoisson = false,
                 const std::vector<Candidate>* refitFrom = nullptr) {
    const FitProblem& problem = series.front();
    const FitSettings& settings = problem.settings;
    const FittedPoints& points = problem.points;
    const MeasuredNoise& noise = problem.noise;
    StopPoll stop(&shared);
    const double largestValue = problem.largestValue;
    int total = 0;
    for (const FitProblem& one : series) {
        for (const CheckedFit::Counts& counts : one.checked.counts) {
            total += counts.highest - counts.lowest + 1;
        }
    }
    // Each series' dictionary of places (they depend on the temperatures and the kinetics) and
    // its fits; a deque keeps them where the searches refer to them.
    std::deque<PeakDictionary> dictionaries;
    std::deque<CountFits> seriesFits;
    std::vector<Search> searches;
    std::vector<const CheckedFit::Counts*> searchCounts;
    for (const FitProblem& one : series) {
        const Kinetics kinetics = SearchKinetics(one.settings);
        const std::size_t first = searches.size();
        for (const CheckedFit::Counts& counts : one.checked.counts) {
            Search search;
            search.data = one.DataFor(kinetics, counts.background, likelihood);
            search.coarse = Coarsened(search.data, PeakSearch::SearchPoints);
            searches.push_back(std::move(search));
            searchCounts.push_back(&counts);
        }
        dictionaries.emplace_back(searches[first].coarse.temperatures, points.heatingStart,
                                  kinetics);
        seriesFits.push_back(CountFits{points, one.settings, one.checked, dictionaries.back(),
                                       likelihood, largestValue, &shared, total});
        seriesFits.back().noise = &noise;
        for (std::size_t s = first; s < searches.size(); ++s) {
            searches[s].fits = &seriesFits.back();
            searches[s].dictionary = &dictionaries.back();
        }
    }

    const auto stage = [&](FitStage entered, int step = 0, int steps = 0) {
        shared.StageBegun({entered, likelihood, step, steps});
    };
    std::vector<Candidate> candidates;
    if (refitFrom != nullptr && !settings.peakCount) {
        for (const Candidate& from : *refitFrom) {
            stage(FitStage::Refit, static_cast<int>(candidates.size()) + 1,
                  static_cast<int>(refitFrom->size()));
            const Search& search = searches[from.backgroundIndex];
            FitData data = search.data;
            data.peakKinetics = from.blockKinetics;
            CountFit fit = from.fit;
            // To the search's precision, which the comparison of the counts needs; the one chosen
            // is polished below.
            const Solution solved =
                SolveFrom(data, LayoutOf(data, fit.peakCount), fit.solution.parameters, fit.fixed,
                          &shared, FullSolve, Precision::Search);
            if (solved.usable) {
                fit.solution = solved;
            } else {
                fit.solution.cost =
                    CostOf(data, LayoutOf(data, fit.peakCount), fit.solution.parameters);
            }
            candidates.push_back(search.fits->Describe(data, fit));
            candidates.back().backgroundIndex = from.backgroundIndex;
            stop.ThrowIfRequested();
        }
    } else {
        stage(FitStage::Counts);
        candidates = SearchEvery(searches, searchCounts);
    }
    stop.ThrowIfRequested();
    stop.ThrowIfRequested();

    std::vector<FitStatistics> countStatistics;
    for (const Candidate& candidate : candidates) {
        countStatistics.push_back(candidate.result.statistics);
    }
    const std::vector<double> bic = DispersionScaledBic(countStatistics, likelihood, largestValue);
    const std::size_t chosen = Choose(candidates, bic);
    if (refitFrom != nullptr && !settings.peakCount) {
        // The chosen count polished, and searched by this objective itself: the better of the
        // two kept where it is sound as the fit it replaces was (a lower optimum may hold a
        // degenerate peak, which the choice passed over).
        Candidate& c = candidates[chosen];
        const std::size_t index = c.backgroundIndex;
        const Search& search = searches[index];
        FitData data = search.data;
        data.peakKinetics = c.blockKinetics;
        std::vector<Candidate> better;
        CountFit polished = c.fit;
        const Solution solved =
            SolveFrom(data, LayoutOf(data, polished.peakCount), polished.solution.parameters,
                      polished.fixed, &shared, FinalSolve, Precision::Final);
        if (solved.usable) {
            polished.solution = solved;
            better.push_back(search.fits->Describe(data, polished));
        }
        if (c.blockKinetics == LayoutOf(search.data, polished.peakCount).kinetics) {
            PeakSearch again(search.data, search.coarse, *search.dictionary,
                             search.fits->settings.startTemperatures, search.fits->settings.fixed,
                             &shared);
            const CountFit found =
                again.Fit(polished.peakCount, nullptr, FitProgress{polished.peakCount, 1, 1, 0});
            if (found.solution.usable) {
                better.push_back(search.fits->Describe(search.data, found));
            }
        }
        std::stable_sort(better.begin(), better.end(), [](const Candidate& a, const Candidate& b) {
            return a.fit.solution.cost < b.fit.solution.cost;
        });
        for (Candidate& b : better) {
            if (!b.degenerate || c.degenerate) {
                c = std::move(b);
                break;
            }
        }
        c.backgroundIndex = index;
    }
    std::vector<Kinetics> candidateKinetics;
    for (const Candidate& candidate : candidates) {
        candidateKinetics.push_back(searches[candidate.backgroundIndex].data.kinetics);
    }

    Candidate kept = candidates[chosen];
    std::vector<KineticsTried> kineticsTried;
    std::vector<Candidate> kineticsTrials;
    std::vector<int> trialOf;
    const Search& keptSearch = searches[kept.backgroundIndex];
    if (settings.automaticKinetics) {
        kept = ChooseKinetics(*keptSearch.fits, keptSearch.data, keptSearch.coarse, kept,
                              kineticsTried, &kineticsTrials, &trialOf);
    }
    stage(FitStage::EnergyIntervals);
    AssessEnergyIntervals(kept, *keptSearch.fits, keptSearch.data, keptSearch.coarse);
    Analysis analysis;
    std::optional<FitResult> byPoisson;
    if (probePoisson) {
        stage(FitStage::PoissonProbe);
        byPoisson = FittedByPoisson(kept, keptSearch.data, problem, &shared);
        if (byPoisson) {
            analysis.poissonDispersion = byPoisson->statistics.dispersion;
        }
    }
    FitResult& result = analysis.result;
    result = kept.result;
    analysis.candidates = candidates;
    result.kineticsTried = std::move(kineticsTried);

    // The rivals of the model's uncertainty: every fit tried, on one scale of BIC.
    std::vector<Candidate*> everyFit;
    for (Candidate& c : candidates) {
        everyFit.push_back(&c);
    }
    for (Candidate& c : kineticsTrials) {
        everyFit.push_back(&c);
    }
    std::vector<FitStatistics> statistics;
    for (const Candidate* c : everyFit) {
        statistics.push_back(c->result.statistics);
    }
    const std::vector<double> rivalBic = DispersionScaledBic(statistics, likelihood, largestValue);
    std::vector<Rival> rivals;
    for (std::size_t i = 0; i < everyFit.size(); ++i) {
        rivals.push_back({&everyFit[i]->result, rivalBic[i]});
    }
    result.statistics.scatterOverNoise =
        ScatterOverNoise(result.statistics, likelihood, NoiseAsJudged(noise, points.values));
    {
        const std::vector<double> fitted = EvaluateFit(result, points.temperatures).total;
        std::vector<double> residuals;
        for (std::size_t i = 0; i < fitted.size(); ++i) {
            double r = std::sqrt(points.multiplicity[i]) * (points.values[i] - fitted[i]);
            if (likelihood == Likelihood::Poisson) {
                r = fitted[i] > 0 ? r / std::sqrt(fitted[i]) : 0;
            }
            residuals.push_back(r);
        }
        result.statistics.residualCorrelationTime = CorrelationTime(residuals);
    }
    const std::vector<double> weights = AddModelUncertainty(result, rivals);
    // Counts that least squares keeps, their model far from their noise: the weighting of the
    // misfit is a choice the data do not make, and the same model fitted by Poisson is as much a
    // rival as another count is.
    if (byPoisson) {
        AddObjectiveSpread(result, *byPoisson);
    }

    AddModelFreeEstimates(result, points.temperatures, points.values, points.multiplicity);
    if (candidates.size() > 1) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            CountTried tried;
            tried.peakCount = static_cast<int>(candidates[i].result.peaks.size());
            tried.background = candidates[i].result.background.kind;
            tried.kinetics = candidateKinetics[i];
            tried.statistics = candidates[i].result.statistics;
            tried.dropped = FirstUnsoundWarning(candidates[i]);
            tried.chosen = i == chosen;
            tried.selectionBic = bic[i];
            tried.modelWeight = weights[i];
            result.countsTried.push_back(std::move(tried));
        }
    }
    for (std::size_t t = 0; t < trialOf.size() && t < result.kineticsTried.size(); ++t) {
        if (trialOf[t] >= 0) {
            result.kineticsTried[t].modelWeight =
                weights[candidates.size() + static_cast<std::size_t>(trialOf[t])];
        }
    }
    for (const FitWarning& w : kept.warnings) {
        result.warnings.push_back(w);
    }
    for (const FitWarning& w : MisfitWarnings(result, points, noise)) {
        result.warnings.push_back(w);
    }
    return analysis;
}

// Each peak's lifetime at the storage temperatures asked, from the kept fit and its covariance.
void AddLifetimes(FitResult& result, const std::vector<double>& temperatures) {
    result.lifetimeTemperatures = temperatures;
    for (std::size_t k = 0; k < result.peaks.size(); ++k) {
        for (const double t : temperatures) {
            if (const auto lifetime = LifetimeAt(result, k, t)) {
                result.peaks[k].lifetimes.push_back(*lifetime);
            }
        }
    }
}

// The fit: the checks, the points, the curve's noise, the objective the data choose and its
// analysis, and the warnings of the whole curve.
FitResult FitWithin(const MeasuredCurve& curve, const FitSettings& given, SharedObserver& shared) {
    // This thread's look at the stop request outside the solver; the searches have their own.
    StopPoll stop(&shared);
    std::vector<FitProblem> series = {BuildFitProblem(curve, given, &stop)};
    if (SearchesGeneralOrder(series.front().settings)) {
        // The same points searched with every peak of general order: only the settings and the
        // counts the points allow differ.
        FitProblem general = series.front();
        general.settings.kinetics = Kinetics::GeneralOrder;
        general.settings.automaticKinetics = false;
        general.settings.kineticsGiven = true;
        general.checked = CheckFit(curve, general.settings, &stop);
        series.push_back(std::move(general));
    }
    // Read only now: the second problem may have moved the first.
    const FitSettings& settings = series.front().settings;
    const FittedPoints& points = series.front().points;
    const ValueSign sign = series.front().sign;
    const MeasuredNoise& noise = series.front().noise;
    const LikelihoodChoice likelihood = series.front().likelihood;

    // Counts whose model is right scatter as Poisson counts about it, and the Poisson likelihood
    // is their best objective. No model describes a measured glow curve that well: its misfit,
    // far larger than the counting noise, is no Poisson noise, and the likelihood's 1/mu weights
    // hand the fit to the low tails, where a broad peak is spent on the baseline and the main
    // peak overshoots. So counts are fitted by Poisson where that fit reaches the curve's noise
    // measured without a model, else by least squares, which weighs the misfit where the curve
    // is: the objective chosen by the data.
    //
    // The misfit shows first in least squares, which is what measured curves get: so counts are
    // analysed by least squares, and the model it keeps is fitted by Poisson as well. Where that
    // fit's dispersion reaches the noise, the model describes the counts to their counting noise
    // and they are analysed again, by Poisson.
    ObjectiveChoice choice;
    choice.noiseRatioModelFree = noise.poissonRatio;
    choice.noiseExponent = noise.exponent;
    FitResult result;
    const bool counts = settings.unit == CurrentUnit::Counts;
    std::vector<Candidate> leastSquaresFits;
    auto analyse = [&](Likelihood objective, bool probe = false) {
        Analysis a = Analyse(series, objective, shared, probe);
        choice.poissonDispersion = a.poissonDispersion;
        leastSquaresFits = std::move(a.candidates);
        return a.result;
    };
    if (settings.likelihood) {
        choice.reason = likelihood.notCounts ? ObjectiveReason::NotCounts : ObjectiveReason::Asked;
        result = analyse(likelihood.likelihood);
    } else if (!counts) {
        choice.reason = ObjectiveReason::Currents;
        result = analyse(Likelihood::LeastSquares);
    } else if (likelihood.notCounts) {
        choice.reason = ObjectiveReason::NotCounts;
        result = analyse(Likelihood::LeastSquares);
    } else if (noise.levels.empty()) {
        choice.reason = ObjectiveReason::NoiseUnmeasured;
        result = analyse(Likelihood::Poisson);
    } else if (!noise.ProportionalToLevel() && !BelowResolution(noise, points.values)) {
        choice.reason = ObjectiveReason::NoiseNotCounting;
        result = analyse(Likelihood::LeastSquares);
    } else {
        result = analyse(Likelihood::LeastSquares, true);
        const auto dispersion = choice.poissonDispersion;
        const auto perCount = NoiseAsJudged(noise, points.values).perCount;
        choice.reason = ObjectiveReason::AboveNoise;
        if (dispersion && perCount && *dispersion <= NoiseReached * *perCount) {
            // The Poisson analysis may keep another model: it stands unless that one lies far
            // above the noise (twice the threshold: the measured noise of a few hundred points is
            // itself known to some 10-20 %, and a model the probe found at the noise is not
            // thrown away for the estimate's scatter).
            FitResult poisson =
                Analyse(series, Likelihood::Poisson, shared, false, &leastSquaresFits).result;
            const auto scatter = poisson.statistics.scatterOverNoise;
            if (!scatter || *scatter <= 2 * NoiseReached) {
                choice.reason = ObjectiveReason::ReachesNoise;
                choice.poissonDispersion = poisson.statistics.dispersion;
                result = std::move(poisson);
            }
        }
    }
    stop.ThrowIfRequested();
    result.objectiveChoice = choice;

    result.sign = sign;
    result.endTemperature = curve.temperatures.back();
    result.fitRange = settings.fitRange;
    std::vector<FitWarning> general;
    if (sign == ValueSign::Flip) {
        general.push_back({std::nullopt, WarningCode::SignFlipped, messages::SignFlippedWarning});
    }
    const std::vector<FitWarning> reading = ReadingWarnings(curve);
    general.insert(general.end(), reading.begin(), reading.end());
    if (likelihood.notCounts) {
        general.push_back({std::nullopt, WarningCode::NotCounts, messages::NotCountsWarning});
    }
    result.warnings.insert(result.warnings.begin(), general.begin(), general.end());
    result.pointsRead = curve.temperatures.size();
    result.binWidth = points.binWidth;
    AddLifetimes(result, settings.lifetimeTemperatures);
    return result;
}

// The fit within its time limit: past it, the stop the searches see ends it from wherever it is,
// and the fit fails saying so.
FitResult Fit(const MeasuredCurve& curve, const FitSettings& settings, FitObserver* observer) {
    SharedObserver shared(observer);
    const double limit = settings.timeLimit ? *settings.timeLimit
                                            : FitTimeLimit(curve.temperatures.size(), settings);
    shared.SetDeadline(std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(std::min(limit, 1e9))));
    try {
        return FitWithin(curve, settings, shared);
    } catch (const EFitCancelled&) {
        if (shared.OverTime()) {
            throw EAnalysisError(
                messages::FillAll(messages::FitOverTimeLimit, {text::ShortestText(limit)}));
        }
        throw;
    }
}

} // namespace

// Generous: some sixty times what the automatic analysis of a measured curve takes on two cores,
// so that only a fit that would not end reaches it, on a slow or a busy machine alike.
double FitTimeLimit(std::size_t points, const FitSettings& settings) {
    const double counts = settings.peakCount ? 1.0 : static_cast<double>(settings.maxPeaks);
    const double fitted = std::min(static_cast<double>(points), double{LargestFittedPoints});
    return std::ceil(300 + 0.002 * fitted * counts + 1e-6 * static_cast<double>(points));
}

CurrentUnit UnitOfFit(const MeasuredCurve& curve, const FitSettings& settings) {
    return ResolvedUnit(curve, settings);
}

FitResult FitCurve(const MeasuredCurve& curve, const FitSettings& settings, FitObserver* observer) {
    try {
        return Fit(curve, settings, observer);
    } catch (const Exception&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Ceres, Eigen, Boost or the standard library gave up (or an observer did): the fit
        // failed, said in the user's words, here once for every caller.
        throw EAnalysisError(messages::FitFailedInLibrary);
    }
}

} // namespace vorn::analysis
