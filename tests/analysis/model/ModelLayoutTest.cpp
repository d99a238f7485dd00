// The solver's flat parameter vector: every peak's block and the background's where the layout
// says, packed and unpacked alike, for peaks of mixed kinetics and every background.

#include "analysis/model/ModelLayout.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace vorn::analysis {
namespace {

constexpr PeakQuantity AllQuantities[] = {PeakQuantity::Tm,         PeakQuantity::Im,
                                          PeakQuantity::E,          PeakQuantity::Order,
                                          PeakQuantity::Alpha,      PeakQuantity::RetrappingRatio,
                                          PeakQuantity::EnergyWidth};

// The kinetics' own parameter, as a reader of FitSettings.h knows them; none in first order.
std::optional<PeakQuantity> OwnQuantity(Kinetics kinetics) {
    switch (kinetics) {
    case Kinetics::FirstOrder:
        return std::nullopt;
    case Kinetics::GeneralOrder:
        return PeakQuantity::Order;
    case Kinetics::MixedOrder:
        return PeakQuantity::Alpha;
    case Kinetics::OneTrapOneCentre:
        return PeakQuantity::RetrappingRatio;
    case Kinetics::GaussianEnergies:
    case Kinetics::ExponentialEnergies:
        return PeakQuantity::EnergyWidth;
    }
    return std::nullopt;
}

// Peak k's values, each different from every other peak's and quantity's, so that a value read
// from the wrong place shows. First order has no parameter of its own: it reads as 1.
PeakParameters PeakNumbered(int k, Kinetics kinetics) {
    return {300.0 + 10 * k, 1.0 + k, 0.5 + 0.01 * k, OwnQuantity(kinetics) ? 0.2 + 0.001 * k : 1.0,
            kinetics};
}

double ValueOf(const PeakParameters& peak, PeakQuantity quantity) {
    switch (quantity) {
    case PeakQuantity::Tm:
        return peak.tm;
    case PeakQuantity::Im:
        return peak.im;
    case PeakQuantity::E:
        return peak.e;
    default:
        return peak.parameter;
    }
}

struct LayoutCase {
    const char* name;
    std::vector<Kinetics> kinetics;
    Background background;
    std::vector<double> levels;
};

const LayoutCase LayoutCases[] = {
    {"one first-order peak, none", {Kinetics::FirstOrder}, Background::None, {}},
    {"no peak, a line", {}, Background::Linear, {-0.25, -0.5}},
    {"every kinetics, none",
     {Kinetics::FirstOrder, Kinetics::GeneralOrder, Kinetics::MixedOrder,
      Kinetics::OneTrapOneCentre, Kinetics::GaussianEnergies, Kinetics::ExponentialEnergies},
     Background::None,
     {}},
    {"first order between others, constant",
     {Kinetics::GeneralOrder, Kinetics::FirstOrder, Kinetics::FirstOrder, Kinetics::MixedOrder},
     Background::Constant,
     {-0.125}},
    {"every kinetics backwards, linear",
     {Kinetics::ExponentialEnergies, Kinetics::GaussianEnergies, Kinetics::OneTrapOneCentre,
      Kinetics::MixedOrder, Kinetics::GeneralOrder, Kinetics::FirstOrder},
     Background::Linear,
     {-0.25, -0.5}},
    {"distributions and first order, exponential",
     {Kinetics::FirstOrder, Kinetics::GaussianEnergies, Kinetics::FirstOrder,
      Kinetics::ExponentialEnergies},
     Background::Exponential,
     {-0.25, -0.5, -40}},
};

TEST(ModelLayout, PacksAndUnpacksEveryPeakAndTheBackground) {
    for (const LayoutCase& c : LayoutCases) {
        SCOPED_TRACE(c.name);
        const ModelLayout layout(c.kinetics, c.background);
        std::vector<PeakParameters> peaks;
        int expectedSize = 0;
        for (std::size_t k = 0; k < c.kinetics.size(); ++k) {
            peaks.push_back(PeakNumbered(static_cast<int>(k), c.kinetics[k]));
            expectedSize += OwnQuantity(c.kinetics[k]) ? 4 : 3;
        }
        expectedSize += static_cast<int>(c.levels.size());
        ASSERT_EQ(layout.peakCount, static_cast<int>(peaks.size()));
        ASSERT_EQ(layout.backgroundSize, static_cast<int>(c.levels.size()));
        ASSERT_EQ(layout.Size(), expectedSize);

        std::vector<double> flat = layout.Pack(peaks, c.levels);
        ASSERT_EQ(static_cast<int>(flat.size()), layout.Size());
        // Blocks follow one another without gaps, the background's last.
        int next = 0;
        for (int k = 0; k < layout.peakCount; ++k) {
            EXPECT_EQ(layout.PeakOffset(k), next) << k;
            next += layout.PeakSize(k);
        }
        EXPECT_EQ(layout.BackgroundOffset(), next);
        EXPECT_EQ(layout.BackgroundLevels(flat), c.levels);

        const std::vector<PeakParameters> unpacked = layout.Peaks(flat);
        ASSERT_EQ(unpacked.size(), peaks.size());
        for (int k = 0; k < layout.peakCount; ++k) {
            SCOPED_TRACE(k);
            const PeakParameters& p = peaks[static_cast<std::size_t>(k)];
            for (const PeakParameters& q :
                 {unpacked[static_cast<std::size_t>(k)], layout.Peak(flat.data(), k)}) {
                EXPECT_EQ(q.tm, p.tm);
                EXPECT_EQ(q.im, p.im);
                EXPECT_EQ(q.e, p.e);
                EXPECT_EQ(q.parameter, p.parameter);
                EXPECT_EQ(q.kinetics, p.kinetics);
            }
            // IndexOf finds each quantity the peak has where its value is, and none it lacks.
            for (const PeakQuantity quantity : AllQuantities) {
                const int at = layout.IndexOf(k, quantity);
                const bool has = quantity == PeakQuantity::Tm || quantity == PeakQuantity::Im ||
                                 quantity == PeakQuantity::E || OwnQuantity(p.kinetics) == quantity;
                if (!has) {
                    EXPECT_EQ(at, -1) << static_cast<int>(quantity);
                    continue;
                }
                ASSERT_GE(at, layout.PeakOffset(k));
                ASSERT_LT(at, layout.PeakOffset(k) + layout.PeakSize(k));
                EXPECT_EQ(flat[static_cast<std::size_t>(at)], ValueOf(p, quantity))
                    << static_cast<int>(quantity);
            }
        }
    }
}

// The blocks Ceres is handed point into the flat vector, one per peak and one for a background
// that has parameters, each of its size; a peak read from its block is the peak, and a change
// through a block is a change of the vector.
TEST(ModelLayout, BlocksPointIntoTheFlatVector) {
    for (const LayoutCase& c : LayoutCases) {
        SCOPED_TRACE(c.name);
        const ModelLayout layout(c.kinetics, c.background);
        std::vector<PeakParameters> peaks;
        for (std::size_t k = 0; k < c.kinetics.size(); ++k) {
            peaks.push_back(PeakNumbered(static_cast<int>(k), c.kinetics[k]));
        }
        std::vector<double> flat = layout.Pack(peaks, c.levels);
        const std::vector<double>& constant = flat;
        const std::vector<double*> blocks = layout.Blocks(flat);
        const std::vector<const double*> constantBlocks = layout.Blocks(constant);
        const std::vector<int> sizes = layout.BlockSizes();
        const std::size_t count = peaks.size() + (c.levels.empty() ? 0 : 1);
        ASSERT_EQ(blocks.size(), count);
        ASSERT_EQ(constantBlocks.size(), count);
        ASSERT_EQ(sizes.size(), count);
        EXPECT_EQ(std::accumulate(sizes.begin(), sizes.end(), 0), layout.Size());
        for (std::size_t b = 0; b < count; ++b) {
            const bool peak = b < peaks.size();
            const int offset =
                peak ? layout.PeakOffset(static_cast<int>(b)) : layout.BackgroundOffset();
            EXPECT_EQ(blocks[b], flat.data() + offset) << b;
            EXPECT_EQ(constantBlocks[b], flat.data() + offset) << b;
            EXPECT_EQ(sizes[b], peak ? layout.PeakSize(static_cast<int>(b)) : layout.backgroundSize)
                << b;
            if (peak) {
                const PeakParameters p = layout.PeakFromBlock(static_cast<int>(b), blocks[b]);
                EXPECT_EQ(p.tm, peaks[b].tm);
                EXPECT_EQ(p.parameter, peaks[b].parameter);
                EXPECT_EQ(p.kinetics, peaks[b].kinetics);
            }
        }
        if (count > 0) {
            blocks.back()[sizes.back() - 1] = 12345;
            EXPECT_EQ(flat.back(), 12345);
        }
    }
}

// Peaks of one kinetics make the same layout as a list of that kinetics.
TEST(ModelLayout, OneKineticsIsAListOfIt) {
    for (const Background background :
         {Background::None, Background::Constant, Background::Linear, Background::Exponential}) {
        const ModelLayout one(3, Kinetics::MixedOrder, background);
        const ModelLayout list(std::vector<Kinetics>(3, Kinetics::MixedOrder), background);
        EXPECT_EQ(one.kinetics, list.kinetics);
        EXPECT_EQ(one.Size(), list.Size());
        EXPECT_EQ(one.BlockSizes(), list.BlockSizes());
        EXPECT_EQ(one.BackgroundOffset(), list.BackgroundOffset());
    }
}

} // namespace
} // namespace vorn::analysis
