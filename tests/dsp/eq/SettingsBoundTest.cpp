#include "dsp/eq/SettingsBound.h"
#include "dsp/eq/RestingCourses.h"
#include "dsp/eq/SectionProduct.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace quorin::node_graph;

using Nodes = std::array<NodeParameters, numNodes>;

constexpr double toleranceDecibels = 0.25;

double decibels(double factor)
{
    return 20.0 * std::log10(factor);
}

Nodes flatNodes()
{
    Nodes nodes;
    for (auto& node : nodes)
        node = {1000.0f, 1.0f, 0.0f, static_cast<int>(sFilterTypesEnum::peak), false};
    return nodes;
}

SettingsBound::Pulls pullsOf(double pull)
{
    SettingsBound::Pulls pulls;
    pulls.fill(pull);
    return pulls;
}

// The squared response of a section agrees with the complex response at any
// frequency: lowest and highest probes, low and high qualities, cuts and boosts.
TEST(ProbeSquaredResponse, MatchesTheComplexResponseOfEveryNodeType)
{
    for (const auto sampleRate : {44100.0, 96000.0})
    {
        ProbeResponse probes;
        probes.prepare(sampleRate);
        for (const auto type : {sFilterTypesEnum::lowPass, sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak,
                                sFilterTypesEnum::highShelf, sFilterTypesEnum::highPass})
            for (const auto frequency : {25.0, 1000.0, 15000.0})
                for (const auto quality : {0.3, 5.0})
                    for (const auto gain : {-24.0, 12.0})
                    {
                        ProbeResponse::Magnitudes expected;
                        expected.fill(1.0);
                        probes.multiplyByNode(type, frequency, quality, std::pow(10.0, gain / 20.0), expected);
                        SectionProduct product;
                        product.reset(1.0);
                        product.addNode(type, sampleRate, frequency, quality, std::pow(10.0, gain / 20.0));
                        for (std::size_t k = 0; k < expected.size(); ++k)
                        {
                            const auto phi = squaredResponseArgument(probes.frequencies()[k], sampleRate);
                            EXPECT_NEAR(10.0 * std::log10(product.at(phi)), 20.0 * std::log10(expected[k]), 1.0e-6)
                                << "type " << static_cast<int>(type) << ", " << frequency << " Hz, Q " << quality
                                << ", " << gain << " dB at " << sampleRate << " Hz, probe " << k;
                        }
                    }
    }
}

struct NarrowPeak
{
    double sampleRate;
    double quality;
    // The peak sits halfway (in octaves) between this probe and the next.
    std::size_t probe;
    double speed;
};

std::string nameOf(const testing::TestParamInfo<NarrowPeak>& info)
{
    const auto& peak = info.param;
    return std::to_string(static_cast<int>(peak.sampleRate)) + "HzQ" +
           std::to_string(static_cast<int>(peak.quality * 10.0)) + "Probe" + std::to_string(peak.probe) + "Speed" +
           std::to_string(static_cast<int>(peak.speed * 1000.0));
}

class SettingsBoundSeesNarrowPeaks : public testing::TestWithParam<NarrowPeak>
{
};

// Audio recorded through a narrow 12 dB peak, fully pulled then, meets a
// second bank whose pull is now 0: it comes out with the whole peak, which
// neither the recorded setting (flat, pulled) nor the present one (no nodes)
// had. The output gives way by the peak's true height, however far from the
// fixed probes the peak lies.
TEST_P(SettingsBoundSeesNarrowPeaks, BoundsThePeakAtItsTrueLevel)
{
    const auto& peak = GetParam();
    constexpr double peakDecibels = 12.0;
    SettingsBound bound;
    bound.prepare(peak.sampleRate);
    ProbeResponse probes;
    probes.prepare(peak.sampleRate);
    const auto heardFrequency = std::sqrt(probes.frequencies()[peak.probe] * probes.frequencies()[peak.probe + 1]);

    auto nodes = flatNodes();
    nodes[3] = {static_cast<float>(heardFrequency / peak.speed), static_cast<float>(peak.quality),
                static_cast<float>(peakDecibels), static_cast<int>(sFilterTypesEnum::peak), false};
    const auto recordedCourse = test::restingCourse(nodes, 1.0);
    bound.setPresent(test::restingCourse(flatNodes(), 0.0), pullsOf(0.0));
    const auto recorded = test::restingRecord(recordedCourse, peak.speed);

    // The peak as heard, in float as the history keeps it.
    const auto heardPeakDecibels = static_cast<double>(static_cast<float>(peakDecibels));
    EXPECT_NEAR(decibels(bound.shareFor(recorded, test::answersFor(recorded, 0.0))),
                toleranceDecibels - heardPeakDecibels, 0.02);
}

INSTANTIATE_TEST_SUITE_P(QualitiesAndFrequencies, SettingsBoundSeesNarrowPeaks,
                         testing::Values(NarrowPeak{48000.0, 5.0, 5, 1.0}, NarrowPeak{48000.0, 5.0, 23, 1.0},
                                         NarrowPeak{48000.0, 5.0, 44, 1.0}, NarrowPeak{48000.0, 3.0, 30, 1.0},
                                         NarrowPeak{48000.0, 2.0, 12, 1.0}, NarrowPeak{44100.0, 5.0, 40, 1.0},
                                         NarrowPeak{96000.0, 5.0, 17, 1.0}, NarrowPeak{48000.0, 5.0, 23, 0.8137},
                                         NarrowPeak{44100.0, 4.0, 33, 1.2611}),
                         nameOf);

// Audio heard exactly as it was recorded, through the narrowest, loudest
// nodes and at any speed, keeps the whole output gain: the curves worked out
// at the nearest speed step stay within the bound's tolerance. Near Nyquist
// the designs' prewarping magnifies a step (a corner at 19 kHz of 44.1 kHz
// moves seven times as far), and the bound may give way by a trace there.
TEST(SettingsBound, LeavesAudioHeardAsRecordedAloneAtAnySpeed)
{
    const std::array<float, numNodes> frequencies{63.0f, 240.0f, 777.0f, 2345.0f, 6100.0f, 11300.0f};
    Nodes nodes;
    for (std::size_t node = 0; node < numNodes; ++node)
        nodes[node] = {frequencies[node], 5.0f, node % 2 == 0 ? 24.0f : -24.0f,
                       static_cast<int>(sFilterTypesEnum::peak), false};
    nodes[5].type = static_cast<int>(sFilterTypesEnum::highShelf);
    const auto course = test::restingCourse(nodes, 0.0);

    for (const auto sampleRate : {44100.0, 48000.0, 96000.0})
    {
        SettingsBound bound;
        bound.prepare(sampleRate);
        bound.setPresent(course, pullsOf(0.0));
        for (const auto speed : {1.0, 1.0009, 0.9991, 0.50055, 1.7031, 3.0027})
        {
            const auto recorded = test::restingRecord(course, speed);
            const auto share = bound.shareFor(recorded, test::answersFor(recorded, 0.0));
            const auto nearNyquist = frequencies.back() * speed > 0.3 * sampleRate;
            if (nearNyquist)
                EXPECT_GE(decibels(share), -0.15) << sampleRate << " Hz, speed " << speed;
            else
                EXPECT_EQ(share, 1.0) << sampleRate << " Hz, speed " << speed;
        }
    }
}

// The bound keeps what it worked out while it stands; whatever it has seen
// before, it answers as a bound that sees the question first.
TEST(SettingsBound, AnswersAsAFreshBoundWhateverItHasSeenBefore)
{
    constexpr double sampleRate = 48000.0;
    auto recordedNodes = flatNodes();
    recordedNodes[1] = {180.0f, 0.9f, 7.0f, static_cast<int>(sFilterTypesEnum::lowShelf), false};
    recordedNodes[2] = {2500.0f, 4.5f, 9.0f, static_cast<int>(sFilterTypesEnum::peak), false};
    recordedNodes[4] = {60.0f, 0.7f, 0.0f, static_cast<int>(sFilterTypesEnum::highPass), false};
    auto presentNodes = recordedNodes;
    presentNodes[2].gain = -3.0f;

    struct Step
    {
        std::string change;
        std::function<void(BankACourse& recorded, BankACourse& present, double& pull, double& speed)> apply;
    };
    auto recordedCourse = test::restingCourse(recordedNodes, 0.2);
    auto presentCourse = test::restingCourse(presentNodes, 0.7);
    auto presentPull = 0.7;
    auto playSpeed = 1.0;
    const std::vector<Step> steps{
        {"first look", [](BankACourse&, BankACourse&, double&, double&) {}},
        // A history entry that took a newer change in its place, as entries closer together than the ring holds do.
        {"recorded entry replaced in place",
         [](BankACourse& recorded, BankACourse&, double&, double&)
         {
             recorded.nodes[2] = NodeCourse::restingAt(sFilterTypesEnum::peak, 2500.0, 4.5, 15.0);
             recorded.settings.nodes[2].gain = 15.0f;
         }},
        {"recorded output gain only",
         [](BankACourse& recorded, BankACourse&, double&, double&) { recorded.settings.outputGain = 0.5; }},
        {"present pull",
         [](BankACourse&, BankACourse& present, double& pull, double&)
         {
             pull = 0.1;
             for (auto& nodePull : present.pulls)
                 nodePull = GlideCourse::resting(pull);
         }},
        {"present high-pass",
         [](BankACourse&, BankACourse& present, double&, double&) { present.settings.nodes[4].frequency = 90.0f; }},
        {"present tone tilt",
         [](BankACourse&, BankACourse& present, double&, double&) {
             present.tone = {3.0, -2.0};
         }},
        {"speed within a step", [](BankACourse&, BankACourse&, double&, double& speed) { speed = 1.0007; }},
        {"speed of another step", [](BankACourse&, BankACourse&, double&, double& speed) { speed = 0.93; }},
        {"back to the first speed", [](BankACourse&, BankACourse&, double&, double& speed) { speed = 1.0; }},
    };

    SettingsBound seasoned;
    seasoned.prepare(sampleRate);
    std::vector<double> shares;
    for (const auto& step : steps)
    {
        step.apply(recordedCourse, presentCourse, presentPull, playSpeed);
        SettingsBound fresh;
        fresh.prepare(sampleRate);
        fresh.setPresent(presentCourse, pullsOf(presentPull));
        seasoned.setPresent(presentCourse, pullsOf(presentPull));
        const auto recorded = test::restingRecord(recordedCourse, playSpeed);
        const auto answers = test::answersFor(recorded, presentPull);
        const auto share = seasoned.shareFor(recorded, answers);
        EXPECT_EQ(share, fresh.shareFor(recorded, answers)) << step.change;
        shares.push_back(share);
    }
    // The steps change the answer; otherwise they would show nothing.
    std::sort(shares.begin(), shares.end());
    EXPECT_GE(std::unique(shares.begin(), shares.end()) - shares.begin(), 5);
}
// Audio recorded while the first bank glided from one setting to another may
// come out as loud as the louder of the two, and the present one: a node's
// peak heard mid-glide keeps the whole output gain while a setting it glided
// between is as loud, and gives way by what it stands above all of them.
// The settings are weighed in turn; each must be weighed.
TEST(SettingsBound, BoundsAudioHeardMidGlideByTheSettingsOnEitherSide)
{
    constexpr double sampleRate = 48000.0;
    const auto withPeak = [](float decibels)
    {
        auto nodes = flatNodes();
        nodes[2] = {1000.0f, 2.0f, decibels, static_cast<int>(sFilterTypesEnum::peak), false};
        return nodes;
    };
    struct Case
    {
        const char* name;
        float beforeDecibels;
        float thenDecibels;
        float presentDecibels;
        bool glided;
        double heardDecibels;
        // Above the loudest setting weighed; 0 when it stays within.
        double excessDecibels;
    };
    const std::vector<Case> cases{
        {"within the setting glided from", 12.0f, -6.0f, -6.0f, true, 6.0, 0.0},
        {"above every setting", 12.0f, -6.0f, -6.0f, true, 15.0, 3.0},
        {"within the setting glided to", -6.0f, 9.0f, -6.0f, true, 6.0, 0.0},
        {"within the present setting", -6.0f, -9.0f, 10.0f, true, 6.0, 0.0},
        {"no glide: the recorded setting alone", 12.0f, -6.0f, -6.0f, false, 6.0, 12.0},
    };
    for (const auto& c : cases)
    {
        const auto beforeCourse = test::restingCourse(withPeak(c.beforeDecibels), 0.0);
        const auto thenCourse = test::restingCourse(withPeak(c.thenDecibels), 0.0);
        SettingsBound bound;
        bound.prepare(sampleRate);
        bound.setPresent(test::restingCourse(withPeak(c.presentDecibels), 0.0), pullsOf(0.0));

        auto recorded = test::restingRecord(thenCourse);
        recorded.before = c.glided ? &beforeCourse : nullptr;
        recorded.heard[2].main.decibels = c.heardDecibels;
        const auto share = bound.shareFor(recorded, test::answersFor(recorded, 0.0));
        if (c.excessDecibels == 0.0)
            EXPECT_EQ(share, 1.0) << c.name;
        else
            EXPECT_NEAR(decibels(share), toleranceDecibels - c.excessDecibels, 0.02) << c.name;
    }
}
} // namespace
