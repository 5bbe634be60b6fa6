// A careless host sets a parameter of the built VST3 or LV2 to a value no parameter can take (NaN, an
// infinity, a normalised value outside 0..1) while audio runs, then sets it back to its default. For
// every parameter and every such value, the output must stay finite from the bad value on, and within a
// second of the value's return be back at the level of a twin instance that never got it. One instance
// and its twin serve every row of a format, one row after the other, so each row also starts from the
// state the rows before it left.

#include "PluginHost.h"
#include "support/BadHostValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace
{
using host::Format;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// The level is compared over windows of this many blocks (85 ms), one after the other.
constexpr int windowBlocks = 8;
constexpr double recoverySeconds = 1.0;
constexpr double levelToleranceDb = 1.5;

double toDb(double level)
{
    return 20.0 * std::log10(std::max(level, 1.0e-12));
}

// An instance and its twin, stereo with a stereo side-chain, fed the same signal: a sine of -12 dBFS on
// the main bus and the gated square key of the robustness runs on the side-chain.
class TwinInstances
{
public:
    explicit TwinInstances(Format formatToLoad)
        : plugin(host::loadPlugin(formatToLoad, sampleRate, blockSize))
        , twin(host::loadPlugin(formatToLoad, sampleRate, blockSize))
    {
        for (auto* instance : {plugin.get(), twin.get()})
            if (instance != nullptr)
            {
                // JUCE's LV2 host keeps the ports the bundle declares: this layout.
                test::setMainAndSidechain(*instance, 2, 2);
                instance->prepareToPlay(sampleRate, blockSize);
            }
    }

    ~TwinInstances()
    {
        for (auto* instance : {plugin.get(), twin.get()})
            if (instance != nullptr)
                instance->releaseResources();
    }

    bool loaded() const { return plugin != nullptr && twin != nullptr; }

    // One block through both; the first non-finite output sample of the instance, empty when none.
    std::string runBlock()
    {
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            const auto t = static_cast<double>(position) / sampleRate;
            const auto main = static_cast<float>(0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t));
            test::setMainAndKeySample(buffer, i, main, test::gatedSquareKey(t), 2, 2);
            test::setMainAndKeySample(twinBuffer, i, main, test::gatedSquareKey(t), 2, 2);
        }
        plugin->processBlock(buffer, midi);
        twin->processBlock(twinBuffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const double sample = buffer.getSample(channel, i);
                const double twinSample = twinBuffer.getSample(channel, i);
                sum += sample * sample;
                twinSum += twinSample * twinSample;
            }
        return test::findOutputFault(buffer, 2, blockSize, std::numeric_limits<float>::max());
    }

    // The levels of the instance and the twin since the last call, in dB.
    std::pair<double, double> takeLevelsDb()
    {
        const auto count = static_cast<double>(2 * windowBlocks * blockSize);
        const std::pair<double, double> levels{toDb(std::sqrt(sum / count)), toDb(std::sqrt(twinSum / count))};
        sum = twinSum = 0.0;
        return levels;
    }

    // Both start again from silence, in step. (JUCE's VST3 host passes a preparation on only to an
    // instance that was released.)
    void restartBoth()
    {
        for (auto* instance : {plugin.get(), twin.get()})
        {
            instance->releaseResources();
            instance->prepareToPlay(sampleRate, blockSize);
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin, twin;

private:
    juce::AudioBuffer<float> buffer{4, blockSize}, twinBuffer{4, blockSize};
    juce::MidiBuffer midi;
    std::int64_t position = 0;
    double sum = 0.0, twinSum = 0.0;
};

// Sets `parameter` to `bad` for one block, then back to its default; what broke, empty when nothing.
std::string badValueAndRecover(TwinInstances& instances, juce::AudioProcessorParameter& parameter,
                               const test::BadHostValue& bad)
{
    parameter.setValue(bad.normalised);
    const auto faultUnderTheBadValue = instances.runBlock();
    parameter.setValue(parameter.getDefaultValue());
    if (!faultUnderTheBadValue.empty())
        return "under the bad value: " + faultUnderTheBadValue;
    instances.takeLevelsDb(); // the windows start with the default's return

    const auto maximumBlocks = static_cast<int>(recoverySeconds * sampleRate / blockSize);
    std::ostringstream levels;
    for (int block = 1; block <= maximumBlocks; ++block)
    {
        if (auto fault = instances.runBlock(); !fault.empty())
            return "after the default returned: " + fault;
        if (block % windowBlocks == 0)
        {
            const auto [levelDb, twinLevelDb] = instances.takeLevelsDb();
            if (std::abs(levelDb - twinLevelDb) <= levelToleranceDb)
                return {};
            levels << " " << levelDb << " dB (twin " << twinLevelDb << " dB)";
        }
    }
    return "not back at the twin's level within a second:" + levels.str();
}

class BadParameterValuesHosted : public ::testing::TestWithParam<Format>
{
};
} // namespace

TEST_P(BadParameterValuesHosted, NeverBreakTheOutputAndAreForgottenOnceTheDefaultReturns)
{
    TwinInstances instances(GetParam());
    ASSERT_TRUE(instances.loaded());
    for (int block = 0; block < windowBlocks; ++block)
        instances.runBlock();
    instances.takeLevelsDb();

    int parameters = 0;
    for (auto* parameter : instances.plugin->getParameters())
    {
        // The wrapper's own bypass is JUCE's parameter, not one of ours.
        if (parameter == instances.plugin->getBypassParameter())
            continue;
        ++parameters;
        for (const auto& bad : test::badHostValues)
        {
            const auto problem = badValueAndRecover(instances, *parameter, bad);
            EXPECT_EQ(problem, "") << parameter->getName(64) << " set to " << bad.name;
            if (!problem.empty())
            {
                // The next rows start in step again.
                instances.restartBoth();
                instances.takeLevelsDb();
            }
        }
    }
    EXPECT_EQ(parameters, 125);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, BadParameterValuesHosted, ::testing::Values(Format::vst3, Format::lv2),
                         [](const auto& testInfo) { return testInfo.param == Format::vst3 ? "VST3" : "LV2"; });
