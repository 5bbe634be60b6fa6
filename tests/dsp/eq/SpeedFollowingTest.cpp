#include "dsp/eq/SpeedFollowing.h"
#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/EqNodeRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
using namespace quorin::node_graph;

// The magnitude in dB of a node's design at `frequency`, at each of `probes` (Hz).
std::vector<double> responseAt(const Emphasis& emphasis, double frequency, double sampleRate,
                               const std::vector<double>& probes)
{
    DirectFormCoefficients c;
    const auto designed = designNodeFilter(emphasis.type, sampleRate, frequency, emphasis.quality,
                                           std::pow(10.0, emphasis.decibels / 20.0), c);
    EXPECT_TRUE(designed);
    std::vector<double> decibels;
    decibels.reserve(probes.size());
    for (const auto probe : probes)
    {
        const auto z1 = std::polar(1.0, -2.0 * M_PI * probe / sampleRate);
        const auto z2 = z1 * z1;
        const auto h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
        decibels.push_back(20.0 * std::log10(std::abs(h)));
    }
    return decibels;
}

// Probes from 5 Hz to just below Nyquist, evenly spaced in log frequency.
std::vector<double> probesUpTo(double sampleRate)
{
    constexpr int count = 1500;
    const auto lowest = std::log(5.0), highest = std::log(0.4999 * sampleRate);
    std::vector<double> probes;
    for (int i = 0; i < count; ++i)
        probes.push_back(std::exp(lowest + (highest - lowest) * i / (count - 1)));
    return probes;
}

double largestDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    auto largest = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

// A design made for one speed and met by the tape played a step faster or
// slower gives back a response moved by no more than the bound, wherever the
// step is coarser than the finest; and the step is never finer nor coarser
// than its limits. Shelves and peaks over the node's range, low to just below
// Nyquist, the tape slow, at speed and fast.
TEST(SpeedFollowing, ADesignOneStepAwayMovesNoResponseByMoreThanTheBound)
{
    auto coarserSteps = 0;
    for (const auto sampleRate : {44100.0, 96000.0})
    {
        const auto probes = probesUpTo(sampleRate);
        for (const auto type : {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::highShelf})
            for (const auto quality : {0.2, 0.707, 1.3, 5.0})
                for (const auto decibels : {-24.0, -1.5, 0.3, 6.0})
                    for (const auto frequency : {20.0, 700.0, 6000.0, 16000.0})
                        for (const auto speed : {0.3, 1.0, 1.4})
                        {
                            const Emphasis emphasis{type, frequency, quality, decibels};
                            const auto step =
                                followedSpeedChangeFor(steepestSlopeOf(emphasis), frequency, speed, sampleRate);
                            ASSERT_GE(step, followedSpeedChange);
                            ASSERT_LE(step, widestFollowedSpeedChange);
                            if (step == followedSpeedChange)
                                continue;
                            ++coarserSteps;
                            const auto designed = responseAt(emphasis, frequency * speed, sampleRate, probes);
                            for (const auto played : {1.0 + step, 1.0 - step})
                            {
                                const auto heard = responseAt(emphasis, frequency * speed * played, sampleRate, probes);
                                EXPECT_LE(largestDifference(designed, heard), followedResponseChange)
                                    << "type " << static_cast<int>(type) << ", quality " << quality << ", " << decibels
                                    << " dB at " << frequency << " Hz, speed " << speed << " x " << played << ", "
                                    << sampleRate << " Hz";
                            }
                        }
    }
    // Most of the table's gentle settings follow at a coarser step.
    EXPECT_GT(coarserSteps, 100);
}

// Steep settings keep the finest step, as does any played close to Nyquist,
// where the prewarping magnifies a shift; without sections the step is the
// widest; a gentle peak (the default node pulled halfway) follows at a
// coarser one.
TEST(SpeedFollowing, StepsAtTheirLimits)
{
    const Emphasis gentle{sFilterTypesEnum::peak, 1000.0, 0.707, -1.5};
    const Emphasis steep{sFilterTypesEnum::peak, 1000.0, 5.0, 24.0};
    struct Case
    {
        const char* name;
        double steepest, frequency, speed, expected;
    };
    const Case cases[] = {
        {"no section at all", 0.0, 1000.0, 1.0, widestFollowedSpeedChange},
        {"a steep peak", steepestSlopeOf(steep), 1000.0, 1.0, followedSpeedChange},
        {"a gentle peak played near Nyquist", steepestSlopeOf(gentle), 19000.0, 1.2, followedSpeedChange},
    };
    for (const auto& c : cases)
        EXPECT_EQ(followedSpeedChangeFor(c.steepest, c.frequency, c.speed, 48000.0), c.expected) << c.name;
    EXPECT_GT(followedSpeedChangeFor(steepestSlopeOf(gentle), 1000.0, 1.0, 48000.0), 4.0 * followedSpeedChange);
    EXPECT_EQ(steepestSlopeOf({sFilterTypesEnum::peak, 1000.0, 1.0, 0.0}), 0.0);
    EXPECT_EQ(steepestSlopeOf({sFilterTypesEnum::lowPass, 1000.0, 1.0, 6.0}), 0.0);
}
} // namespace
