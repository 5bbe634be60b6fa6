#include "dsp/Vornalt.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// With the tape held far behind real time, a control must still be heard as
// soon as what it changes is: a control behind the tape (the pulled bank's
// pull, the output) at once, one in front of it (the input, the first bank)
// with the audio it touched. Neither may first move the sound the other way.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double windowSeconds = 0.01;
// Short stop and speed-up times: the tape is held from 0.5 s on, 0.5 s behind
// real time (half the stop time plus one and a half times the speed-up time).
constexpr float tapeTimeMs = 250.0f;
constexpr double tapeDelaySeconds = 0.5;
constexpr double heldAfterSeconds = 1.2;
constexpr double afterJumpSeconds = 1.2;
constexpr double allowedLagSeconds = 0.1;
constexpr double allowedOppositeDb = 1.0;
constexpr double allowedOverLouderDb = 3.0;

// Plain values by parameter id: dB, Hz, ms, or the normalised value of a switch or choice.
using Settings = std::vector<std::pair<std::string, float>>;

// One engine with the tape engaged, fed seeded white noise at -12 dBFS; the
// level is taken as the RMS of both channels over 10 ms windows.
class HeldTapeRun
{
public:
    explicit HeldTapeRun(const Settings& settings)
    {
        apply({{"detune", 1.0f}, {"downtime", tapeTimeMs}, {"uptime", tapeTimeMs}});
        apply(settings);
        engine.initialize({sampleRate, static_cast<juce::uint32>(blockSize), 2});
        work.setSize(2, blockSize);
    }

    void apply(const Settings& settings)
    {
        for (const auto& [id, value] : settings)
        {
            auto* parameter = processor.state.getParameter(id);
            if (parameter == nullptr)
                throw std::invalid_argument("no parameter " + id);
            const auto isPlain = dynamic_cast<juce::AudioParameterFloat*>(parameter) != nullptr;
            parameter->setValueNotifyingHost(isPlain ? parameter->convertTo0to1(value) : value);
        }
    }

    // The levels in dB of the windows of the next `seconds`.
    std::vector<double> levels(double seconds)
    {
        const auto windowSamples = static_cast<size_t>(windowSeconds * sampleRate);
        const auto total = static_cast<size_t>(seconds * sampleRate);
        std::vector<double> result;
        double energy = 0.0;
        size_t inWindow = 0;
        for (size_t done = 0; done < total; done += static_cast<size_t>(blockSize))
        {
            const auto length = std::min(static_cast<size_t>(blockSize), total - done);
            for (int channel = 0; channel < 2; ++channel)
                for (size_t i = 0; i < length; ++i)
                    work.setSample(channel, static_cast<int>(i), noise(channel == 0 ? left : right));
            auto block = juce::dsp::AudioBlock<double>(work).getSubBlock(0, length);
            const juce::dsp::AudioBlock<const float> noSidechain(static_cast<const float* const*>(nullptr), 0, length);
            engine.process(block, noSidechain);
            for (size_t i = 0; i < length; ++i)
            {
                for (int channel = 0; channel < 2; ++channel)
                    energy += std::pow(work.getSample(channel, static_cast<int>(i)), 2.0);
                if (++inWindow == windowSamples)
                {
                    result.push_back(10.0 * std::log10(std::max(energy / (2.0 * windowSamples), 1.0e-24)));
                    energy = 0.0;
                    inWindow = 0;
                }
            }
        }
        return result;
    }

private:
    test::TestProcessor processor{test::makePluginParameterLayout()};
    quorin::Vornalt engine{processor.state};
    juce::AudioBuffer<double> work;
    std::mt19937 left{1}, right{2};
    std::uniform_real_distribution<double> noise{-0.25118864315095796, 0.25118864315095796};
};

double meanOf(const std::vector<double>& levels, size_t first, size_t last)
{
    return std::accumulate(levels.begin() + static_cast<std::ptrdiff_t>(first),
                           levels.begin() + static_cast<std::ptrdiff_t>(last), 0.0) /
           static_cast<double>(last - first);
}

struct Transition
{
    double fromDb, toDb;
    // Until 90 % of the change in dB is heard, from the jump.
    double lagSeconds;
    // The furthest the level went against the change, and over the louder setting.
    double oppositeDb, overLouderDb;

    friend std::ostream& operator<<(std::ostream& out, const Transition& t)
    {
        return out << "from " << t.fromDb << " dB to " << t.toDb << " dB, lag " << t.lagSeconds * 1000.0
                   << " ms, against the change " << t.oppositeDb << " dB, over the louder " << t.overLouderDb << " dB";
    }
};

// Plays `from` until the tape is held, jumps to `to` and follows the level.
Transition measureTransition(const Settings& from, const Settings& to)
{
    HeldTapeRun run(from);
    const auto before = run.levels(heldAfterSeconds);
    run.apply(to);
    const auto after = run.levels(afterJumpSeconds);

    constexpr size_t steadyWindows = 20;
    Transition t{};
    t.fromDb = meanOf(before, before.size() - steadyWindows, before.size());
    t.toDb = meanOf(after, after.size() - steadyWindows, after.size());
    const auto change = t.toDb - t.fromDb;
    const auto direction = change >= 0.0 ? 1.0 : -1.0;

    t.lagSeconds = afterJumpSeconds;
    for (size_t w = 0; w < after.size(); ++w)
    {
        const auto moved = direction * (after[w] - t.fromDb);
        if (t.lagSeconds == afterJumpSeconds && moved >= 0.9 * std::abs(change))
            t.lagSeconds = static_cast<double>(w + 1) * windowSeconds;
        t.oppositeDb = std::max(t.oppositeDb, -moved);
        t.overLouderDb = std::max(t.overLouderDb, after[w] - std::max(t.fromDb, t.toDb));
    }
    return t;
}

struct ControlCase
{
    const char* name;
    Settings from, to;
    // Whether the change acts in front of the tape, and so comes with the audio it touched.
    bool waitsForTheTape;
};

void PrintTo(const ControlCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr float lowShelf = 0.25f, highShelf = 0.75f;

const ControlCase controlCases[] = {
    // Nothing louder is on the tape: only the pulled bank changes.
    {"pull taken off a boost",
     {{"filterType2", highShelf}, {"filterGain2", 12.0f}, {"pull", 1.0f}},
     {{"filterType2", highShelf}, {"filterGain2", 12.0f}, {"pull", 0.0f}},
     false},
    // The boost comes with the audio it touched; the pulled bank's cut with it, not before.
    {"boost raised at half pull",
     {{"filterType2", highShelf}, {"pull", 0.5f}},
     {{"filterType2", highShelf}, {"filterGain2", 12.0f}, {"pull", 0.5f}},
     true},
    // The new shelf comes with the audio, with no wait on top and no gap with neither shelf.
    {"low shelf turned into a high shelf",
     {{"filterType2", lowShelf}, {"filterGain2", 12.0f}},
     {{"filterType2", highShelf}, {"filterGain2", 12.0f}},
     true},
    // The output rises at once, without letting the louder input's audio through.
    {"input down and output up",
     {{"mix", 1.0f}, {"input", 0.0f}, {"output", -6.0f}},
     {{"mix", 1.0f}, {"input", -6.0f}, {"output", 6.0f}},
     false},
};

class ControlsBehindTheTapeTest : public ::testing::TestWithParam<ControlCase>
{
};

TEST_P(ControlsBehindTheTapeTest, ChangeIsHeardWithTheAudioItTouchedAndNeverTheOtherWay)
{
    const auto& c = GetParam();
    const auto t = measureTransition(c.from, c.to);
    const auto allowedLag = allowedLagSeconds + (c.waitsForTheTape ? tapeDelaySeconds : 0.0);

    std::ostringstream measured;
    measured << t;
    RecordProperty("measured", measured.str());

    ASSERT_GT(std::abs(t.toDb - t.fromDb), 3.0) << t;
    EXPECT_LE(t.lagSeconds, allowedLag) << t;
    EXPECT_LE(t.oppositeDb, allowedOppositeDb) << t;
    EXPECT_LE(t.overLouderDb, allowedOverLouderDb) << t;
}

INSTANTIATE_TEST_SUITE_P(HeldTape, ControlsBehindTheTapeTest, ::testing::ValuesIn(controlCases),
                         [](const auto& testInfo)
                         {
                             std::string name(testInfo.param.name);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });
} // namespace
