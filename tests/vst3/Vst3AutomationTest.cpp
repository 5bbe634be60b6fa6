// The automation of support/AutomationRuns.h through the built VST3, as a host
// automates: the settings as changes of the first block, then each point in
// its block's parameter queue at its own sample offset, in single-precision
// buffers.

#include "Vst3RawHost.h"
#include "support/AutomationRows.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using host::Vst3RawHost;
using namespace test::automation;

// A fresh instance of the built plug-in fed the noise in blocks. A refused
// block or output that is no finite number throws, so that the row fails
// naming it.
class PluginRun
{
public:
    PluginRun(const Settings& settings, const Setup& setup)
        : noise(setup.colour)
        , input(2, setup.blockSize)
        , output(2, setup.blockSize)
    {
        if (!plugin.isLoaded() || !plugin.prepare(setup.sampleRate, setup.blockSize, false))
            throw std::runtime_error(std::string("cannot load and prepare ") + VORNALT_VST3_BUNDLE);
        for (const auto& [id, normalised] : settings)
            changes.push_back({Vst3RawHost::parameterIdOf(id.c_str()), 0, normalised});
    }

    template<typename Output>
    void play(size_t length, const Points& points, Output&& out)
    {
        const auto samples = static_cast<int>(length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < samples; ++i)
                input.setSample(channel, i, static_cast<float>(noise.next(channel)));
        for (const auto& point : points)
            changes.push_back({Vst3RawHost::parameterIdOf(point.id.c_str()), point.offset, point.normalised});
        if (plugin.process(samples, input.getArrayOfWritePointers(), nullptr, output.getArrayOfWritePointers(),
                           changes) != Steinberg::kResultTrue)
            throw std::runtime_error("a block was refused");
        changes.clear();
        if (const auto fault = test::findOutputFault(output, 2, samples, std::numeric_limits<float>::infinity());
            !fault.empty())
            throw std::runtime_error(fault);
        for (int i = 0; i < samples; ++i)
            out(output.getSample(0, i), output.getSample(1, i));
    }

private:
    Vst3RawHost plugin{VORNALT_VST3_BUNDLE};
    test::levels::Noise noise;
    juce::AudioBuffer<float> input, output;
    std::vector<Vst3RawHost::ParameterChange> changes;
};

class Vst3Automation : public ::testing::TestWithParam<AutomationCase>
{
};
} // namespace

TEST_P(Vst3Automation, KeepsTheLevelTheSettingsGive)
{
    expectWithinLimits<PluginRun>(GetParam());
}

namespace
{
const auto nameOfCase = [](const auto& testInfo) { return testNameOf(testInfo.param.name); };

// A few rows of the table: the fast sine of a pulled cut's frequency with a
// point every 64 samples, which the plug-in's wrapper hands over as the
// block's last, and automation that changes the level behind the Doubler and
// the looper.
std::vector<AutomationCase> tableRows()
{
    CaseOptions every64;
    every64.density = Density::every64Samples;
    return {
        makeCase(tapeState("tape playing"), motions::frequencyOfAPulledCut, Shape::sineOfHalfASecond, every64),
        makeCase(tapeState("doubler"), motions::output, Shape::sineOfHalfASecond),
        makeCase(tapeState("looper holding the tape"), motions::input, Shape::sineOfHalfASecond),
        makeCase(tapeState("wow and shake at full"), motions::globalPullUnderABoost, Shape::sineOfFourSeconds),
    };
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Table, Vst3Automation, ::testing::ValuesIn(tableRows()), nameOfCase);
INSTANTIATE_TEST_SUITE_P(Reported, Vst3Automation, ::testing::ValuesIn(reportedCases()), nameOfCase);
