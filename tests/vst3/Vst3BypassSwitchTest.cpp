// The host's Bypass of the built VST3, switched by the host's points inside its blocks while audio
// plays (support/BypassSwitches.h): the plug-in glides between its output and the input delayed by
// the latency, with no silence, no audio from before the switch and no click.

#include "Vst3RawController.h"
#include "Vst3RawHost.h"
#include "support/BypassSwitches.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using host::Vst3RawHost;
using Channels = std::vector<std::vector<float>>;
namespace bypass = test::bypass;

// The latency the plug-in reports at every rate (the processor's tests check it).
constexpr int reportedLatency = 98;

struct Setting
{
    const char* id;
    double normalised;
};

// The run through a fresh instance with `settings`, stereo in and out in host blocks of
// `blockSize`, the host's points switching the bypass on its schedule at their own samples inside
// the blocks.
Channels runWithSwitches(const Channels& input, double sampleRate, int blockSize, const std::vector<Setting>& settings)
{
    Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    EXPECT_TRUE(plugin.isLoaded()) << VORNALT_VST3_BUNDLE;
    // The host's controller stays connected for the whole run, as in a host; it names the bypass.
    const host::Vst3RawController controller(plugin, VORNALT_VST3_BUNDLE);
    const auto parameters = controller.parameters();
    const auto bypass = std::find_if(parameters.begin(), parameters.end(),
                                     [](const auto& parameter)
                                     { return (parameter.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0; });
    EXPECT_NE(bypass, parameters.end());
    const auto bypassId = bypass != parameters.end() ? bypass->id : Steinberg::Vst::ParamID{0};
    EXPECT_TRUE(plugin.prepare(sampleRate, blockSize, false));

    Channels output(2, std::vector<float>(bypass::runLength));
    std::vector<float> silence(static_cast<size_t>(blockSize));
    for (int start = 0; start < bypass::runLength; start += blockSize)
    {
        const auto length = std::min(blockSize, bypass::runLength - start);
        std::vector<Vst3RawHost::ParameterChange> changes;
        if (start == 0)
            for (const auto& setting : settings)
                changes.push_back({Vst3RawHost::parameterIdOf(setting.id), 0, setting.normalised});
        for (const auto at : bypass::switchesAt)
            if (at >= start && at < start + length)
                changes.push_back({bypassId, at - start, bypass::bypassedAt(at) ? 1.0 : 0.0});

        // The host's input is never written to.
        float* in[]{const_cast<float*>(input[0].data() + start), const_cast<float*>(input[1].data() + start)};
        float* sidechain[]{silence.data(), silence.data()};
        float* out[]{output[0].data() + start, output[1].data() + start};
        EXPECT_EQ(plugin.process(length, in, sidechain, out, changes), Steinberg::kResultTrue);
    }
    return output;
}
} // namespace

// With Mix 0 both paths carry the input delayed by the latency: every switch carries on from it
// without a seam, at every rate, in blocks of every size. Before, the first switch to the bypass
// played 98 samples of silence and every later one 98 samples from 20,098 samples back.
TEST(Vst3BypassSwitch, CarriesOnFromTheDelayedInputAtEverySwitch)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
    };
    for (const auto& c : {Case{48000.0, 512}, Case{44100.0, 441}, Case{96000.0, 33}})
    {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.sampleRate)) + " Hz, blocks of " + std::to_string(c.blockSize));
        const Channels noise{test::makeNoise<float>(bypass::runLength, 3, 0.25),
                             test::makeNoise<float>(bypass::runLength, 4, 0.25)};
        const auto output = runWithSwitches(noise, c.sampleRate, c.blockSize, {{"mix", 0.0}});
        for (size_t channel = 0; channel < 2; ++channel)
        {
            const auto seam = bypass::compareWithDelayedInput(noise[channel], output[channel], reportedLatency, 1.0e-5);
            EXPECT_EQ(seam.silent, 0) << "channel " << channel << ": " << seam;
            EXPECT_EQ(seam.off, 0) << "channel " << channel << ": " << seam;
        }
    }
}

// At full mix the processed sound is unlike the dry one: the switch glides without a click, the
// largest step around it that of the settled sounds, wherever in its cycle a sine is; the steady
// bypass between the glides is the input delayed by the latency, bit for bit.
TEST(Vst3BypassSwitch, GlidesWithoutAClickAtEveryPointOfTheCycle)
{
    for (int quarter = 0; quarter < 4; ++quarter)
    {
        SCOPED_TRACE("phase " + std::to_string(quarter) + "/4");
        Channels sine;
        for (int channel = 0; channel < 2; ++channel)
            sine.push_back(test::makeSine<float>(220.0, 48000.0, bypass::runLength, 0.25,
                                                 juce::MathConstants<double>::halfPi * (quarter + channel)));
        const auto output = runWithSwitches(sine, 48000.0, 512, {{"mix", 1.0}});
        for (size_t channel = 0; channel < 2; ++channel)
        {
            EXPECT_EQ(bypass::samplesOffTheDelayedInputInSteadyBypass(sine[channel], output[channel], reportedLatency,
                                                                      48000.0),
                      0)
                << "channel " << channel;
            EXPECT_LT(bypass::largestSwitchStepRatio(output[channel], 48000.0), 1.2) << "channel " << channel;
        }
    }
}
