/*
 * Screens places for a peak by linear least squares, to give a full fit its starts. Weigh prepares
 * the point weights and the dictionary's weighted products, which the later calls read, so it must
 * run again when the weights should follow a new model. FixedColumns turns the present peaks and
 * the background into columns, Normal forms their normal equations, and SolveNonNegative finds the
 * coefficients that Compose turns back into peaks and levels. Fit and Without take that path
 * directly; BestWith adds one dictionary place to the columns, ranking the places roughly before
 * it solves a few exactly.
 */
#include "analysis/fit/PeakScreen.h"

#include "analysis/fit/NonNegativeLeastSquares.h"
#include "analysis/model/PhysicalConstants.h"

#include <algorithm>
#include <cmath>

namespace vorn::analysis {

namespace {

// The first-order moves of the other peaks are damped as in Marquardt's method (their normal
// equations' diagonal times 1 + this), and kept within a quarter of a half width in Tm and a
// fifth of E: beyond, the first order says little.
constexpr double MoveDamping = 0.5;
constexpr double LargestShift = 0.25;
constexpr double LargestWidening = 0.2;
// The places judged exactly after the bordered solution.
constexpr std::size_t ExactlyJudged = 6;

// The weighted product of two columns; b and w must be at least as long as a.
double Dot(const std::vector<double>& a, const std::vector<double>& b,
           const std::vector<double>& w) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i] * w[i] * b[i];
    }
    return sum;
}

// sum a[offset + i] b[i] over b, by Eigen's vectorised sum.
double Dot(const std::vector<double>& a, std::size_t offset, const std::vector<double>& b) {
    const Eigen::Map<const Eigen::VectorXd> x(a.data() + offset,
                                              static_cast<Eigen::Index>(b.size()));
    const Eigen::Map<const Eigen::VectorXd> y(b.data(), static_cast<Eigen::Index>(b.size()));
    return x.dot(y);
}

// Half of the FWHM 2.52 Tm/x with x = E/(k Tm). At Tm = 500 K and E = 1 eV, x is about 23 and the
// half width about 27 K.
double HalfWidth(double tm, double e) {
    return 1.26 * tm * tm / (KelvinPerElectronvolt * e);
}

} // namespace

// With no model yet, the first weights take the data themselves as the Poisson mean.
PeakScreen::PeakScreen(const FitData& data, const PeakDictionary& dictionary)
    : data_(data), dictionary_(dictionary) {
    Weigh({});
}

// Sets each point's weight and, from these, every dictionary shape's products with itself and with
// the data, so that BestWith need not recompute them per call. A `model` that is not empty must
// hold a value per point in the data's scaled unit.
void PeakScreen::Weigh(const std::vector<double>& model) {
    const std::size_t n = data_.values.size();
    // The floor bounds the weight of empty or nearly empty points, which would otherwise divide by
    // zero. A scale of 100 gives max(0.01, 0.001) = 0.01, a scale of 10000 gives 0.001.
    weights_.assign(n, 1.0);
    // One count, or a thousandth of the largest value, in the scaled unit.
    const double floor = std::max(1 / data_.scale, 1e-3);
    for (std::size_t i = 0; i < n; ++i) {
        // The data's weights multiply residuals, so their squares multiply squared residuals.
        const double multiplicity = data_.weights[i] * data_.weights[i];
        double w = multiplicity;
        if (data_.likelihood == Likelihood::Poisson) {
            const double mean = model.empty() ? data_.values[i] : model[i];
            w = multiplicity / std::max(mean, floor);
        }
        weights_[i] = w;
    }
    const auto& entries = dictionary_.Entries();
    weighted_.resize(entries.size());
    for (std::size_t a = 0; a < entries.size(); ++a) {
        const PeakDictionary::Entry& entry = entries[a];
        Weighted& w = weighted_[a];
        w.shape.resize(entry.shape.size());
        w.self = 0;
        w.data = 0;
        for (std::size_t i = 0; i < entry.shape.size(); ++i) {
            w.shape[i] = weights_[entry.first + i] * entry.shape[i];
            w.self += w.shape[i] * entry.shape[i];
            w.data += w.shape[i] * data_.values[entry.first + i];
        }
    }
}

// Builds the columns of the linear model: per kept peak its height and, when `movable`, its
// derivatives by Tm and E, then the background's. `skip` names the peak left out; peaks.size()
// leaves out none.
PeakScreen::Columns PeakScreen::FixedColumns(const std::vector<PeakParameters>& peaks,
                                             std::size_t skip,
                                             const std::vector<double>& background,
                                             bool movable) const {
    const std::size_t n = data_.temperatures.size();
    Columns columns;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        if (k == skip) {
            continue;
        }
        const PeakParameters& p = peaks[k];
        // Owners index `kept`, not `peaks`: with peak 1 of three skipped, peak 2 has owner 1.
        const std::size_t owner = columns.kept.size();
        columns.kept.push_back(p);
        PeakParameters unitHeight = p;
        // With unit height a column's coefficient is the height itself, and a derivative's
        // coefficient is the height times the move.
        unitHeight.im = 1;
        const PeakModel model(unitHeight, data_.heatingStart);
        std::vector<double> shape(n), shift(n), widen(n);
        double gradient[4] = {};
        for (std::size_t i = 0; i < n; ++i) {
            shape[i] = model.Evaluate(data_.temperatures[i], movable ? gradient : nullptr);
            shift[i] = gradient[TmIndex];
            widen[i] = gradient[EIndex];
        }
        columns.values.push_back(std::move(shape));
        columns.roles.push_back(Role::Height);
        columns.owners.push_back(owner);
        columns.nonNegative.push_back(1);
        if (movable) {
            columns.values.push_back(std::move(shift));
            columns.values.push_back(std::move(widen));
            columns.roles.insert(columns.roles.end(), {Role::Shift, Role::Widen});
            columns.owners.insert(columns.owners.end(), {owner, owner});
            // Moves go either way, so their coefficients are free, while the height's is not.
            columns.nonNegative.insert(columns.nonNegative.end(), {0, 0});
        }
    }
    const double span = data_.fitTo - data_.fitFrom;
    auto level = [&](std::vector<double> values, bool nonNegative) {
        columns.values.push_back(std::move(values));
        columns.roles.push_back(Role::Level);
        // A placeholder that keeps the arrays in step; Compose reads no owner for a level.
        columns.owners.push_back(0);
        columns.nonNegative.push_back(nonNegative);
    };
    switch (data_.background) {
    case Background::None:
        break;
    case Background::Constant:
        level(std::vector<double>(n, 1.0), false);
        break;
    case Background::Linear: {
        // Two ramps, one falling from 1 to 0 and one rising from 0 to 1 over the fit's range, so
        // the coefficients are the line's values at fitFrom and fitTo.
        std::vector<double> low(n), high(n);
        for (std::size_t i = 0; i < n; ++i) {
            high[i] = (data_.temperatures[i] - data_.fitFrom) / span;
            low[i] = 1 - high[i];
        }
        level(std::move(low), false);
        level(std::move(high), false);
        break;
    }
    case Background::Exponential: {
        // The scale enters nonlinearly and is therefore held during the solve: the third value of
        // a given background, or else a tenth of the range, 30 K for 300 to 600 K.
        columns.scale = background.size() == 3 ? background[2] : span / 10;
        std::vector<double> rise(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Measured from fitTo, the exponential is 1 there and its coefficient is the rise at
            // the upper end.
            rise[i] = std::exp((data_.temperatures[i] - data_.fitTo) / columns.scale);
        }
        level(std::vector<double>(n, 1.0), false);
        level(std::move(rise), true);
        break;
    }
    }
    return columns;
}

// Fills g and c, which the caller has sized to the number of columns, computing one triangle and
// mirroring it.
void PeakScreen::Normal(const Columns& columns, Eigen::MatrixXd& g, Eigen::VectorXd& c) const {
    const Eigen::Index m = static_cast<Eigen::Index>(columns.values.size());
    for (Eigen::Index r = 0; r < m; ++r) {
        const std::vector<double>& column = columns.values[static_cast<std::size_t>(r)];
        c(r) = Dot(column, data_.values, weights_);
        for (Eigen::Index q = 0; q <= r; ++q) {
            g(r, q) = g(q, r) = Dot(column, columns.values[static_cast<std::size_t>(q)], weights_);
        }
        const Role role = columns.roles[static_cast<std::size_t>(r)];
        if (role == Role::Shift || role == Role::Widen) {
            // Multiplying the diagonal by 1.5 penalises large moves. The solution's value then
            // contains that penalty, so with movable peaks it is not the plain sum of squares.
            g(r, r) *= 1 + MoveDamping;
        }
    }
}

// Turns coefficients back into a start. `x` follows the order of the columns, with the new place's
// height last when `entry` is given. `value` is passed through and not evaluated again after the
// moves are limited.
ScreenedStart PeakScreen::Compose(const Columns& columns, const PeakDictionary::Entry* entry,
                                  const Eigen::VectorXd& x, double value) const {
    ScreenedStart start;
    start.value = value;
    std::vector<PeakParameters> kept = columns.kept;
    std::vector<double> shift(kept.size(), 0.0), widen(kept.size(), 0.0);
    std::vector<double> levels;
    for (std::size_t j = 0; j < columns.roles.size(); ++j) {
        const double coefficient = x(static_cast<Eigen::Index>(j));
        switch (columns.roles[j]) {
        case Role::Height:
            kept[columns.owners[j]].im = coefficient;
            break;
        case Role::Shift:
            shift[columns.owners[j]] = coefficient;
            break;
        case Role::Widen:
            widen[columns.owners[j]] = coefficient;
            break;
        case Role::Level:
            levels.push_back(coefficient);
            break;
        }
    }
    // A coefficient h dTm of the shape's derivative is a shift dTm, as far as first order goes.
    for (std::size_t k = 0; k < kept.size(); ++k) {
        PeakParameters& p = kept[k];
        // A peak of zero height has no defined move, and dividing by it would fail, so it keeps
        // its Tm and E.
        if (p.im > 0) {
            // The reach comes from the old Tm and E, before either is overwritten. With a half
            // width of 27 K it is 6.8 K: a height of 200 with a coefficient of 400 shifts by 2 K,
            // one of 2000 is cut from 10 K to 6.8 K.
            const double reach = LargestShift * HalfWidth(p.tm, p.e);
            const double tm = p.tm + std::clamp(shift[k] / p.im, -reach, reach);
            const double e =
                p.e + std::clamp(widen[k] / p.im, -LargestWidening * p.e, LargestWidening * p.e);
            // The limited move may still leave the fit's range or the bounds of E, hence a second
            // clamp.
            p.tm = std::clamp(tm, data_.fitFrom, data_.fitTo);
            p.e = std::clamp(e, MinActivationEnergy, MaxActivationEnergy);
        }
        start.peaks.push_back(p);
    }
    if (entry != nullptr) {
        start.peaks.push_back({entry->tm, x(static_cast<Eigen::Index>(columns.values.size())),
                               entry->e, entry->order, data_.kinetics});
    }
    // Shifts can swap neighbours and the new peak was appended, so the order by Tm is restored.
    std::stable_sort(start.peaks.begin(), start.peaks.end(),
                     [](const PeakParameters& a, const PeakParameters& b) { return a.tm < b.tm; });
    switch (data_.background) {
    case Background::None:
        break;
    case Background::Constant:
    case Background::Linear:
        start.background = levels;
        break;
    case Background::Exponential:
        // The levels arrive in the order FixedColumns added them, the constant before the rise;
        // the held scale completes the three.
        start.background = {levels[0], levels[1], columns.scale};
        break;
    }
    return start;
}

// The path without a new place: the normal equations over the given columns, solved and composed.
ScreenedStart PeakScreen::Solved(const Columns& columns) const {
    const Eigen::Index m = static_cast<Eigen::Index>(columns.values.size());
    Eigen::MatrixXd g(m, m);
    Eigen::VectorXd c(m);
    Normal(columns, g, c);
    const NonNegativeSolution solution = SolveNonNegative(g, c, columns.nonNegative);
    return Compose(columns, nullptr, solution.x, solution.value);
}

// Heights and background alone are solved here; without derivative columns the peaks keep their Tm
// and E.
ScreenedStart PeakScreen::Fit(const std::vector<PeakParameters>& peaks,
                              const std::vector<double>& background) const {
    return Solved(FixedColumns(peaks, peaks.size(), background, false));
}

// Drops one peak and lets the others shift and widen to make up for it.
ScreenedStart PeakScreen::Without(const std::vector<PeakParameters>& peaks, std::size_t drop,
                                  const std::vector<double>& background) const {
    return Solved(FixedColumns(peaks, drop, background, true));
}

// Adds the best dictionary place with Tm in [lowest, highest], in place of peak `replace`, or as
// an extra peak when `replace` is peaks.size(). A `choice` of 0 takes the best place, a higher one
// the next best after places too close to earlier choices are passed over.
ScreenedStart PeakScreen::BestWith(const std::vector<PeakParameters>& peaks, std::size_t replace,
                                   const std::vector<double>& background, std::size_t choice,
                                   double lowest, double highest) const {
    const auto& entries = dictionary_.Entries();
    const Columns columns = FixedColumns(peaks, replace, background, true);
    const Eigen::Index m = static_cast<Eigen::Index>(columns.values.size());
    Eigen::MatrixXd fixedG(m, m);
    Eigen::VectorXd fixedC(m);
    Normal(columns, fixedG, fixedC);

    // Each place first by the bordered solution on the columns the others use as they are (the
    // others' heights that are zero stay zero): one small solve per place, O(m^2).
    const NonNegativeSolution without = SolveNonNegative(fixedG, fixedC, columns.nonNegative);
    std::vector<Eigen::Index> passive;
    for (Eigen::Index r = 0; r < m; ++r) {
        // Free columns take part even at zero or below; a column kept >= 0 takes part when the
        // solution uses it.
        if (!columns.nonNegative[static_cast<std::size_t>(r)] || without.x(r) > 0) {
            passive.push_back(r);
        }
    }
    const Eigen::Index p = static_cast<Eigen::Index>(passive.size());
    Eigen::MatrixXd gp(p, p);
    Eigen::VectorXd xp(p);
    for (Eigen::Index r = 0; r < p; ++r) {
        xp(r) = without.x(passive[r]);
        for (Eigen::Index q = 0; q < p; ++q) {
            gp(r, q) = fixedG(passive[r], passive[q]);
        }
    }
    // Factored once, since the passive columns are the same for every place; each place then needs
    // a back-substitution.
    const Eigen::LDLT<Eigen::MatrixXd> factor(gp);
    // Column a: the normal equations' border of place a, its products with the columns and, last,
    // with itself.
    Eigen::MatrixXd borders(m + 1, static_cast<Eigen::Index>(entries.size()));
    // A place that brings no gain keeps the value without it and so ranks behind those that lower
    // it.
    std::vector<double> rough(entries.size(), without.value);
    Eigen::VectorXd b(p), z(p);
    for (std::size_t a = 0; a < entries.size(); ++a) {
        const PeakDictionary::Entry& entry = entries[a];
        const Eigen::Index column = static_cast<Eigen::Index>(a);
        for (Eigen::Index r = 0; r < m; ++r) {
            // The weights are already in the place's shape, and the sum runs over its support
            // alone, beginning at entry.first.
            borders(r, column) =
                Dot(columns.values[static_cast<std::size_t>(r)], entry.first, weighted_[a].shape);
        }
        borders(m, column) = weighted_[a].self;
        for (Eigen::Index r = 0; r < p; ++r) {
            b(r) = borders(passive[r], column);
        }
        // The place's own weight and its product with the data, less what the passive columns
        // already account for. With self 4, b.z 1, data 9 and b.xp 3, schur is 3 and gain 6: the
        // height would be 2 and the value falls by 36 / 3 = 12.
        double schur = weighted_[a].self;
        double gain = weighted_[a].data;
        if (p > 0) {
            z = factor.solve(b);
            schur -= b.dot(z);
            gain -= b.dot(xp);
        }
        // A gain of zero or less would mean a height that is not positive, and a schur of zero a
        // place the columns already explain; neither may improve the rank.
        if (schur > 0 && gain > 0 && std::isfinite(gain / schur)) {
            rough[a] = without.value - gain * gain / schur;
        }
    }

    // The most promising places exactly, with every height kept >= 0.
    auto exact = [&](const std::vector<std::size_t>& candidates) {
        Eigen::MatrixXd g(m + 1, m + 1);
        Eigen::VectorXd c(m + 1);
        // The block of the fixed columns is shared by all candidates; the loop replaces just the
        // border and the last entry of c.
        g.topLeftCorner(m, m) = fixedG;
        c.head(m) = fixedC;
        std::vector<char> nonNegative = columns.nonNegative;
        nonNegative.push_back(1);
        // An index past the end means that no candidate was tried.
        std::size_t best = entries.size();
        NonNegativeSolution bestSolution;
        for (const std::size_t a : candidates) {
            const Eigen::Index column = static_cast<Eigen::Index>(a);
            g.col(m).head(m) = borders.col(column).head(m);
            g.row(m).head(m) = borders.col(column).head(m).transpose();
            g(m, m) = borders(m, column);
            c(m) = weighted_[a].data;
            NonNegativeSolution solution = SolveNonNegative(g, c, nonNegative);
            // On equal values the earlier, more promising candidate stays.
            if (best == entries.size() || solution.value < bestSolution.value) {
                best = a;
                bestSolution = std::move(solution);
            }
        }
        return std::pair{best, bestSolution};
    };
    auto mostPromising = [&](auto allowed) {
        std::vector<std::size_t> order;
        for (std::size_t a = 0; a < entries.size(); ++a) {
            if (allowed(a) && entries[a].tm >= lowest && entries[a].tm <= highest) {
                order.push_back(a);
            }
        }
        const std::size_t keep = std::min(ExactlyJudged, order.size());
        std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep),
                          order.end(), [&](std::size_t x, std::size_t y) {
                              // partial_sort is not stable, so equal values are ordered by index
                              // to keep the result reproducible.
                              return rough[x] < rough[y] || (rough[x] == rough[y] && x < y);
                          });
        order.resize(keep);
        return order;
    };
    auto [best, solution] = exact(mostPromising([](std::size_t) { return true; }));
    // No place lies within the temperatures allowed: the peaks are returned refitted as they are,
    // with `replace` among them.
    if (best == entries.size()) {
        return Fit(peaks, background);
    }
    // Each further choice: the best place at least a half width away from those before.
    std::vector<std::size_t> chosen{best};
    for (std::size_t further = 0; further < choice; ++further) {
        // The distance is measured in the half width of the place chosen before, which also
        // excludes other widths at the same Tm.
        auto [next, nextSolution] = exact(mostPromising([&](std::size_t a) {
            return std::all_of(chosen.begin(), chosen.end(), [&](std::size_t c) {
                return std::abs(entries[a].tm - entries[c].tm) >=
                       HalfWidth(entries[c].tm, entries[c].e);
            });
        }));
        // When the places run out the last one found is kept: a `choice` of 2 with two places far
        // enough apart returns the second.
        if (next == entries.size()) {
            break;
        }
        best = next;
        solution = std::move(nextSolution);
        chosen.push_back(next);
    }
    // `columns` leaves out the replaced peak, and the solution's last coefficient is the new
    // place's height.
    return Compose(columns, &entries[best], solution.x, solution.value);
}

} // namespace vorn::analysis
