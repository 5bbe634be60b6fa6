/*
 * Checks the decibel response FilterInfo gives for each filter type, both against a table of fixed
 * values and against rules that hold across quality and gain: pass filters ignore both, shelves
 * and peaks reach their gain, zero gain is flat, and a peak's quality is its inverse bandwidth in
 * octaves. Every case builds its filter with designed() and reads it with getMagnitudeInDecibels.
 */
#include "gui/node_graph/FilterInfo.h"
#include "parameters/NodeGraphDescriptor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
using namespace quorin::node_graph;

// Sets every field a design uses and calls update() last, after all of them.
FilterInfo designed(int type, double frequency, double quality, double gain, double sampleRate = 48000.0)
{
    FilterInfo filter;
    filter.sampleRate = sampleRate;
    filter.type = type;
    filter.frequency = frequency;
    filter.quality = quality;
    filter.gain = gain;
    filter.update();
    return filter;
}

// The frequency where a peak's response, walking away from its centre in `direction` (factor per
// step), first falls below `level` dB.
double edgeBelow(const FilterInfo& filter, double level, double direction)
{
    // Starts at the centre, where a boosted peak is highest, and multiplies by direction until the
    // response drops below level; a direction above 1 walks upwards, below 1 downwards.
    auto frequency = filter.frequency;
    while (filter.getMagnitudeInDecibels(static_cast<float>(frequency)) >= level)
        frequency *= direction;
    return frequency;
}
} // namespace

// A 1 kHz node, quality 0.707, gain 6 dB, at 48 kHz, read at seven frequencies.
TEST(FilterInfoTest, ResponseOfEveryTypeAtFortyEightKilohertz)
{
    constexpr std::array<float, 7> frequencies{20.0f, 100.0f, 500.0f, 1000.0f, 2000.0f, 10000.0f, 20000.0f};
    struct Row
    {
        int type;
        const char* name;
        std::array<double, 7> decibels;
    };
    // Each row's type indexes sFilterTypes, so the name check ties every type constant to its
    // label.
    const Row rows[] = {
        {lowPass, "LP", {0.0, -0.01, -0.51, -3.52, -12.62, -42.75, -70.22}},
        {lowShelf, "LO SHELF", {6.00, 5.90, 4.48, 3.00, 1.51, 0.07, 0.00}},
        {peak, "PEAK", {0.00, 0.07, 1.93, 6.00, 1.92, 0.05, 0.00}},
        {highShelf, "HI SHELF", {0.00, 0.10, 1.52, 3.00, 4.49, 5.93, 6.00}},
        {highPass, "HP", {-67.98, -40.04, -12.57, -3.52, -0.51, -0.01, 0.00}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NodeDescriptor::sFilterTypes[row.type], row.name);
        const auto filter = designed(row.type, 1000.0, 0.707, 6.0);

        for (size_t i = 0; i < frequencies.size(); ++i)
            EXPECT_NEAR(filter.getMagnitudeInDecibels(frequencies[i]), row.decibels[i], 0.005)
                << "at " << frequencies[i] << " Hz";
    }
}

TEST(FilterInfoTest, PassFiltersIgnoreQualityAndGain)
{
    // At the corner, both pass types read -3.52 dB whatever the quality or gain, the same as the
    // table's 1 kHz column.
    for (const auto type : {lowPass, highPass})
        for (const auto quality : {0.2, 0.707, 5.0})
            for (const auto gain : {-24.0, 0.0, 24.0})
                EXPECT_NEAR(designed(type, 3000.0, quality, gain).getMagnitudeInDecibels(3000.0f), -3.52, 0.005);
}

TEST(FilterInfoTest, ShelvesAndPeakReachTheirGain)
{
    for (const auto gain : {-12.0, 9.0})
    {
        EXPECT_NEAR(designed(peak, 800.0, 1.3, gain).getMagnitudeInDecibels(800.0f), gain, 1.0e-3);
        // A shelf reads half its gain at its own frequency and its full gain deep in the shelf, at
        // 20 Hz for the low one and 23 kHz for the high one, within 0.05 dB.
        EXPECT_NEAR(designed(lowShelf, 800.0, 1.3, gain).getMagnitudeInDecibels(800.0f), gain / 2.0, 1.0e-3);
        EXPECT_NEAR(designed(highShelf, 800.0, 1.3, gain).getMagnitudeInDecibels(800.0f), gain / 2.0, 1.0e-3);
        EXPECT_NEAR(designed(lowShelf, 800.0, 1.3, gain).getMagnitudeInDecibels(20.0f), gain, 0.05);
        EXPECT_NEAR(designed(highShelf, 800.0, 1.3, gain).getMagnitudeInDecibels(23000.0f), gain, 0.05);
    }
}

TEST(FilterInfoTest, ZeroGainIsFlatForEveryQuality)
{
    for (const auto type : {lowShelf, peak, highShelf})
        for (const auto quality : {0.2, 1.0, 5.0})
        {
            const auto filter = designed(type, 2500.0, quality, 0.0);
            for (const auto frequency : {20.0f, 700.0f, 2500.0f, 19000.0f})
                EXPECT_NEAR(filter.getMagnitudeInDecibels(frequency), 0.0, 1.0e-4);
        }
}

// The quality of a peak is the inverse of its bandwidth in octaves between its half-gain points.
TEST(FilterInfoTest, PeakQualityIsInverseBandwidthInOctaves)
{
    for (const auto quality : {0.707, 2.0, 5.0})
    {
        const auto filter = designed(peak, 1000.0, quality, 12.0, 96000.0);
        // The walk uses steps of 1/2000 octave at 96 kHz, and 6 dB is half the 12 dB gain; for Q
        // 0.707 the band should span about 1.41 octaves.
        const auto step = std::pow(2.0, 0.0005);
        const auto octaves = std::log2(edgeBelow(filter, 6.0, step) / edgeBelow(filter, 6.0, 1.0 / step));
        EXPECT_NEAR(octaves, 1.0 / quality, 0.02) << "quality " << quality;
    }
}

TEST(FilterInfoTest, HighPassFallsAwayBelowItsCorner)
{
    // One decade below its corner, the HP reads about -40 dB, while the LP is still flat at 20 Hz.
    EXPECT_NEAR(designed(highPass, 1000.0, 0.707, 0.0).getMagnitudeInDecibels(100.0f), -40.0, 0.1);
    EXPECT_NEAR(designed(lowPass, 1000.0, 0.707, 0.0).getMagnitudeInDecibels(20.0f), 0.0, 1.0e-3);
}
