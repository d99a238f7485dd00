#include "analysis/fit/SavitzkyGolay.h"

#include <algorithm>

namespace vorn::analysis {

SmoothedCurve SavitzkyGolay(const std::vector<double>& values, int halfWidth, double spacing) {
    const int n = static_cast<int>(values.size());
    const int m = std::max(1, std::min(halfWidth, (n - 1) / 2));
    const int width = 2 * m + 1;
    SmoothedCurve out{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    if (n < 3) {
        out.values = values;
        return out;
    }
    // Over the offsets j = -m..m, the polynomials 1, j and j^2 - mu (mu the mean of j^2) are
    // orthogonal, so each coefficient of y = a + b j + c (j^2 - mu) is a plain projection.
    double sumSquares = 0;
    for (int j = -m; j <= m; ++j) {
        sumSquares += double(j) * j;
    }
    const double mu = sumSquares / width;
    // The offsets in double: j * j in int overflows for a half width above 46,340.
    double centredNorm = 0;
    for (int j = -m; j <= m; ++j) {
        const double jj = double(j) * j;
        centredNorm += (jj - mu) * (jj - mu);
    }
    for (int i = 0; i < n; ++i) {
        const int centre = std::clamp(i, m, n - 1 - m);
        double a = 0, b = 0, c = 0;
        for (int j = -m; j <= m; ++j) {
            const double y = values[centre + j];
            a += y;
            b += j * y;
            c += (double(j) * j - mu) * y;
        }
        a /= width;
        b /= sumSquares;
        c /= centredNorm;
        const double at = i - centre;
        out.values[i] = a + b * at + c * (at * at - mu);
        out.secondDerivative[i] = 2 * c / (spacing * spacing);
    }
    return out;
}

} // namespace vorn::analysis
