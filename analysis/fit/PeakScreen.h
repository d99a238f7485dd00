#pragma once

#include "analysis/fit/FitData.h"
#include "analysis/fit/PeakDictionary.h"
#include "analysis/model/PeakModel.h"

#include <Eigen/Dense>

#include <limits>
#include <vector>

namespace vorn::analysis {

// A configuration of peaks judged without the solver. The heights of the peaks (and a
// background's level and amplitude) enter the model linearly: for given peak temperatures and
// energies, the best ones follow from non-negative least squares in microseconds, where the
// solver takes milliseconds. So the search can try every place of the dictionary
// (analysis/fit/PeakDictionary.h) for a peak, and solve only from the best.
//
// When a peak is put in, the others may also move and widen, to first order: their derivatives
// in Tm and E join the columns (a damped Gauss-Newton step), so that a place that needs a
// neighbour to make room is not judged by the neighbour as it stands. Each place is first
// judged by the bordered solution of the normal equations (one small solve), the six most
// promising exactly.
//
// Poisson data is judged by least squares weighted by 1/mu of a reference model (or of the data
// itself, held above one count and a thousandth of the largest value), close enough to the
// deviance to rank places.
struct ScreenedStart {
    std::vector<PeakParameters> peaks; // with heights, in the scaled unit, sorted by Tm
    std::vector<double> background;    // the fit's coordinates (analysis/model/BackgroundModel.h)
    double value = 0;                  // weighted sum of squares less y'Wy
};

class PeakScreen {
public:
    // `data` and `dictionary` (made on data's temperatures) must outlive the screen.
    PeakScreen(const FitData& data, const PeakDictionary& dictionary);

    // The weights from `model` (Poisson; least squares ignores it), or from the data when empty.
    void Weigh(const std::vector<double>& model);

    // The best heights and linear background for these peaks; the exponential background keeps
    // its scale c from `background` (or a tenth of the data's range when empty).
    ScreenedStart Fit(const std::vector<PeakParameters>& peaks,
                      const std::vector<double>& background) const;

    // The peaks without peak `drop`, the others moved to first order to make up for it.
    ScreenedStart Without(const std::vector<PeakParameters>& peaks, std::size_t drop,
                          const std::vector<double>& background) const;

    // The best dictionary peak put in place of peak `replace`, or added when `replace` is
    // peaks.size(), with all heights solved again and the other peaks moved to first order.
    // Choice i is the best one at least a half width away from those of choices 0 to i - 1:
    // further places to try. Only places from `lowest` to `highest` (K) are tried.
    ScreenedStart BestWith(const std::vector<PeakParameters>& peaks, std::size_t replace,
                           const std::vector<double>& background, std::size_t choice = 0,
                           double lowest = 0,
                           double highest = std::numeric_limits<double>::infinity()) const;

private:
    // A dictionary entry as the weights see it.
    struct Weighted {
        std::vector<double> shape; // the shape times the points' weights, over its range
        double self = 0;           // s'Ws
        double data = 0;           // s'Wy
    };
    enum class Role { Height, Shift, Widen, Level };
    struct Columns {
        std::vector<std::vector<double>> values;
        std::vector<Role> roles;
        std::vector<std::size_t> owners; // the peak (in the kept order) a column belongs to
        std::vector<char> nonNegative;
        std::vector<PeakParameters> kept;
        double scale = 0; // the exponential's c
    };

    Columns FixedColumns(const std::vector<PeakParameters>& peaks, std::size_t skip,
                         const std::vector<double>& background, bool movable) const;
    void Normal(const Columns& columns, Eigen::MatrixXd& g, Eigen::VectorXd& c) const;
    ScreenedStart Compose(const Columns& columns, const PeakDictionary::Entry* entry,
                          const Eigen::VectorXd& x, double value) const;
    ScreenedStart Solved(const Columns& columns) const;

    const FitData& data_;
    const PeakDictionary& dictionary_;
    std::vector<double> weights_; // per point
    std::vector<Weighted> weighted_;
};

} // namespace vorn::analysis
