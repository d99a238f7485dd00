// The trap lifetime: the time of each kinetics against its rate equation integrated at constant
// temperature, its standard error against a Monte Carlo of the fit's covariance, and the reports
// that carry it.

#include "analysis/TrapLifetime.h"

#include "analysis/FitCurve.h"
#include "analysis/GivenSettings.h"
#include "analysis/HeatingRate.h"
#include "analysis/Reports.h"
#include "analysis/model/PeakModel.h"
#include "analysis/model/PhysicalConstants.h"
#include "tests/analysis/SyntheticCurves.h"

#include <Eigen/Dense>
#include <boost/numeric/odeint.hpp>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <random>
#include <vector>

namespace vorn::analysis {
namespace {

namespace odeint = boost::numeric::odeint;
using State = std::vector<double>;

constexpr double HeatingRate = 2; // K/min
constexpr double Start = 300;     // K

// A result of one peak as a fit would give it, without a covariance.
FitResult OnePeak(const PeakParameters& p) {
    FitResult result;
    PeakResult peak;
    peak.tm = p.tm;
    peak.im = p.im;
    peak.e = p.e;
    peak.kinetics = p.kinetics;
    if (p.kinetics != Kinetics::FirstOrder) {
        peak.parameter = p.parameter;
    }
    result.peaks.push_back(peak);
    result.heatingRate = HeatingRate;
    result.startTemperature = Start;
    return result;
}

// The trapped share u = n/n0 after `time` seconds at constant T, from du/dt = -rate(u) by
// Dormand-Prince at relative tolerance 1e-12.
double ShareAfter(const std::function<double(double)>& rate, double time) {
    State u = {1.0};
    odeint::integrate_adaptive(
        odeint::make_controlled(1e-14, 1e-12, odeint::runge_kutta_dopri5<State>()),
        [&](const State& s, State& ds, double) { ds = {-rate(s[0])}; }, u, 0.0, time, time * 1e-4);
    return u[0];
}

struct KineticsCase {
    const char* name;
    Kinetics kinetics;
    double parameter;
};

// Each kinetics' rate equation in u = n/n0 with the nu its fitted peak reports: the time the
// lifetime gives leaves 1/e of the charge.
TEST(TrapLifetime, LeavesOneOverEOfTheChargeInEveryKinetics) {
    const KineticsCase cases[] = {
        {"first", Kinetics::FirstOrder, 1},
        {"general 1.4", Kinetics::GeneralOrder, 1.4},
        {"general 2", Kinetics::GeneralOrder, 2},
        {"general 2.8", Kinetics::GeneralOrder, 2.8},
        {"mixed 0.2", Kinetics::MixedOrder, 0.2},
        {"mixed 0.9", Kinetics::MixedOrder, 0.9},
        {"otor 0.05", Kinetics::OneTrapOneCentre, 0.05},
        {"otor 0.7", Kinetics::OneTrapOneCentre, 0.7},
    };
    constexpr double Storage = 360; // K
    for (const KineticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PeakParameters p{420, 1, 1.05, c.parameter, c.kinetics};
        const FitResult result = OnePeak(p);
        const auto lifetime = LifetimeAt(result, 0, Storage);
        ASSERT_TRUE(lifetime);
        EXPECT_FALSE(lifetime->logTauSigma);
        const double nu = std::exp(PeakModel(p, Start).LogNuOverBeta()) * PerSecond(HeatingRate);
        const double k = nu * std::exp(-p.e * KelvinPerElectronvolt / Storage);
        const double a = c.parameter;
        std::function<double(double)> rate;
        switch (c.kinetics) {
        case Kinetics::FirstOrder:
            rate = [&](double u) { return k * u; };
            break;
        case Kinetics::GeneralOrder:
            rate = [&](double u) { return k * std::pow(u, a); };
            break;
        case Kinetics::MixedOrder:
            // dn/dt = -s' n (n + m): with nu = s' m and n0/m = alpha/(1 - alpha).
            rate = [&](double u) { return k * u * (1 + u * a / (1 - a)); };
            break;
        default:
            // dn/dt = -s n^2 / (R N + (1 - R) n), traps full at the start (n0 = N).
            rate = [&](double u) { return k * u * u / (a + (1 - a) * u); };
            break;
        }
        EXPECT_NEAR(ShareAfter(rate, lifetime->tau), std::exp(-1.0), 1e-8);
    }
    EXPECT_FALSE(LifetimeAt(OnePeak({420, 1, 1.05, 0.05, Kinetics::GaussianEnergies}), 0, 300));
    EXPECT_FALSE(LifetimeAt(OnePeak({420, 1, 1.05, 1, Kinetics::FirstOrder}), 1, 300));
}

// ln tau of the fitted parameters drawn from their covariance.
struct Spread {
    double mean = 0;
    double sigma = 0;
};

Spread MonteCarloLogTau(const FitResult& fit, double storage, int draws) {
    const FitCovariance& c = *fit.covariance;
    const auto n = static_cast<Eigen::Index>(c.parameters.size());
    Eigen::MatrixXd matrix(n, n);
    for (Eigen::Index r = 0; r < n; ++r) {
        for (Eigen::Index col = 0; col < n; ++col) {
            matrix(r, col) = c.At(static_cast<std::size_t>(r), static_cast<std::size_t>(col));
        }
    }
    const Eigen::MatrixXd l = matrix.llt().matrixL();
    std::mt19937 generator(17);
    std::normal_distribution<double> normal;
    double sum = 0, squares = 0;
    for (int d = 0; d < draws; ++d) {
        Eigen::VectorXd z(n);
        for (Eigen::Index i = 0; i < n; ++i) {
            z(i) = normal(generator);
        }
        const Eigen::VectorXd shift = l * z;
        FitResult drawn = fit;
        drawn.covariance.reset();
        PeakResult& peak = drawn.peaks.front();
        for (Eigen::Index i = 0; i < n; ++i) {
            const FitParameter& p = c.parameters[static_cast<std::size_t>(i)];
            if (p.peak != 1) {
                continue;
            }
            switch (p.quantity) {
            case PeakQuantity::Tm:
                peak.tm += shift(i);
                break;
            case PeakQuantity::E:
                peak.e += shift(i);
                break;
            case PeakQuantity::Order:
                *peak.parameter += shift(i);
                break;
            default:
                break;
            }
        }
        const double logTau = std::log(LifetimeAt(drawn, 0, storage)->tau);
        sum += logTau;
        squares += logTau * logTau;
    }
    const double mean = sum / draws;
    return {mean, std::sqrt(squares / draws - mean * mean)};
}

// A fit's lifetime at room temperature, 130 K below its peak: E/kT and ln nu each vary by far
// more than their difference, and only their correlation gives the right sigma.
TEST(TrapLifetime, SigmaMatchesAMonteCarloOfTheCovariance) {
    const KineticsCase cases[] = {{"first", Kinetics::FirstOrder, 1},
                                  {"general", Kinetics::GeneralOrder, 1.6}};
    constexpr double Storage = 293.15;
    for (const KineticsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MeasuredCurve curve = testing::ModelCurve({{425, 200, 1.1, c.parameter, c.kinetics}},
                                                  testing::EvenTemperatures(Start, 520, 221));
        std::mt19937 generator(5);
        testing::AddNoise(curve, 2.0, generator);
        FitSettings settings;
        settings.peakCount = 1;
        settings.kinetics = c.kinetics;
        settings.kineticsGiven = true;
        settings.heatingRate = HeatingRate;
        settings.lifetimeTemperatures = {Storage, 425};
        const FitResult fit = FitCurve(curve, settings);
        ASSERT_EQ(fit.peaks.size(), 1u);
        const PeakResult& peak = fit.peaks.front();
        ASSERT_EQ(peak.lifetimes.size(), 2u);
        const TrapLifetime& lifetime = peak.lifetimes.front();
        EXPECT_EQ(lifetime.temperature, Storage);
        ASSERT_TRUE(lifetime.logTauSigma && peak.eSigma && peak.nuSigma);
        EXPECT_NEAR(*lifetime.tauSigma, lifetime.tau * *lifetime.logTauSigma, 1e-12 * lifetime.tau);
        if (c.kinetics == Kinetics::FirstOrder) {
            EXPECT_NEAR(lifetime.tau, std::exp(peak.e * KelvinPerElectronvolt / Storage) / peak.nu,
                        1e-9 * lifetime.tau);
        }

        const Spread spread = MonteCarloLogTau(fit, Storage, 20000);
        // 20000 draws know sigma to 0.5 %; the rest is the curvature of ln tau over the spread.
        EXPECT_NEAR(*lifetime.logTauSigma, spread.sigma, 0.03 * spread.sigma);
        EXPECT_NEAR(std::log(lifetime.tau), spread.mean, 0.05 * spread.sigma);
        // The fixture is one where the correlation matters: E/kT and ln nu added in quadrature
        // would be several times too wide.
        const double quadrature =
            std::hypot(*peak.eSigma * KelvinPerElectronvolt / Storage, *peak.nuSigma / peak.nu);
        EXPECT_GT(quadrature, 2 * spread.sigma);
        std::printf("%s: tau(%.2f K) = %.4g s, sigma ln tau %.4g, Monte Carlo %.4g (mean %+.3g "
                    "sigma), in quadrature %.4g\n",
                    c.name, Storage, lifetime.tau, *lifetime.logTauSigma, spread.sigma,
                    (spread.mean - std::log(lifetime.tau)) / spread.sigma, quadrature);
        // At its own peak the trap's lifetime is short and known better than far below it.
        EXPECT_LT(*peak.lifetimes[1].logTauSigma, *lifetime.logTauSigma);
        // Residuals correlated along the curve widen it as they widen the totals of E and nu.
        FitResult correlated = fit;
        correlated.sigmaWidening = 3;
        EXPECT_NEAR(*LifetimeAt(correlated, 0, Storage)->logTauSigma,
                    3 * *lifetime.logTauSigma * (1 / fit.sigmaWidening), 1e-12);
    }
}

// What the command line and the Python module take, and what the reports then carry.
TEST(TrapLifetime, SettingsAndReports) {
    GivenSettings given;
    EXPECT_EQ(ReadSetting("lifetime-at", "293.15,350", given), "");
    EXPECT_EQ(given.fit.lifetimeTemperatures, (std::vector<double>{293.15, 350}));
    for (const char* wrong : {"", "293,", "-5", "0", "abc", "inf"}) {
        EXPECT_NE(ReadSetting("lifetime-at", wrong, given), "") << wrong;
    }

    MeasuredCurve curve = testing::ModelCurve({{425, 200, 1.1, 1, Kinetics::FirstOrder},
                                               {470, 120, 1.3, 0.1, Kinetics::GaussianEnergies}},
                                              testing::EvenTemperatures(Start, 540, 241));
    std::mt19937 generator(8);
    testing::AddNoise(curve, 1.0, generator);
    FitSettings settings;
    settings.peakCount = 2;
    settings.peakKinetics = {Kinetics::FirstOrder, Kinetics::GaussianEnergies};
    settings.kineticsGiven = true;
    settings.heatingRate = HeatingRate;
    settings.lifetimeTemperatures = {293.15, 350};
    const FitResult fit = FitCurve(curve, settings);
    ASSERT_EQ(fit.peaks.size(), 2u);
    EXPECT_EQ(fit.peaks[0].lifetimes.size(), 2u);
    EXPECT_TRUE(fit.peaks[1].lifetimes.empty());

    const auto json = nlohmann::json::parse(JsonReport(fit));
    const auto& first = json["peaks"][0]["lifetimes"];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1]["temperature_K"], 350.0);
    EXPECT_DOUBLE_EQ(first[1]["lifetime_s"].get<double>(), fit.peaks[0].lifetimes[1].tau);
    EXPECT_DOUBLE_EQ(first[1]["ln_lifetime_sigma"].get<double>(),
                     *fit.peaks[0].lifetimes[1].logTauSigma);
    EXPECT_TRUE(json["peaks"][1]["lifetimes"][0]["lifetime_s"].is_null());

    const std::string csv = PeakTableCsv(fit);
    const std::string header = csv.substr(0, csv.find('\n'));
    EXPECT_NE(header.find(",lifetime_293.15K_s,lifetime_293.15K_sigma_s,lifetime_350K_s,"
                          "lifetime_350K_sigma_s"),
              std::string::npos);
    EXPECT_NE(TextReport(fit, "c.csv").find("lifetimes"), std::string::npos);

    settings.lifetimeTemperatures.clear();
    const std::string plain = JsonReport(FitCurve(curve, settings));
    EXPECT_EQ(plain.find("lifetime"), std::string::npos);
}

} // namespace
} // namespace vorn::analysis
