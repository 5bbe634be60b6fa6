// The built LV2 given what a host with a bug, a misconfigured driver or a test
// host announces: a sample rate outside the supported range is refused at
// instantiation, a huge maximum block length costs what the largest prepared
// block costs (runs of any length go through in pieces of it), and a run
// length no host can mean reads and writes nothing. Hosts that break what LV2
// requires of them, and state texts no session holds, are refused.

#include "Lv2RawHost.h"
#include "PluginHost.h"
#include "plugin/wrapper/StateBlockLimit.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The plug-in's audio ports connected to the channels of two buffers: main
// inputs and side-chain key from `input` (4 channels), outputs into `output`.
bool connectAudio(host::Lv2RawHost& lv2, juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
{
    int numInputs = 0, numOutputs = 0;
    for (const auto& port : lv2.getAudioPorts())
    {
        auto& buffer = port.isInput ? input : output;
        auto& count = port.isInput ? numInputs : numOutputs;
        if (count >= buffer.getNumChannels())
            return false;
        lv2.connect(port.index, buffer.getWritePointer(count++));
    }
    return numInputs == 4 && numOutputs == 2;
}

std::string bundle()
{
    return host::bundlePath(host::Format::lv2).toStdString();
}

// An active instance at 48 kHz prepared for one block, its audio ports connected to buffers of that
// block and its atom output connected or not.
struct ActiveInstance
{
    static constexpr int blockSize = 512;

    explicit ActiveInstance(bool eventOutputConnected = true)
    {
        if (!connected)
            return;
        if (!eventOutputConnected)
            lv2.disconnectEventOutput();
        lv2.activate();
    }

    host::Lv2RawHost lv2{bundle(), VORNALT_LV2_URI, 48000.0, blockSize};
    juce::AudioBuffer<float> input{4, blockSize}, output{2, blockSize};
    bool connected = lv2.isLoaded() && connectAudio(lv2, input, output);
};
} // namespace

TEST(Lv2HostAnnouncements, RatesOutsideTheSupportedRangeAreRefusedAtInstantiation)
{
    struct RateCase
    {
        double rate;
        bool supported;
    };
    const RateCase rateCases[]{{0.0, false},
                               {5.0, false},
                               {1000.0, false},
                               {7999.0, false},
                               {8000.0, true},
                               {768000.0, true},
                               {768001.0, false},
                               {std::numeric_limits<double>::quiet_NaN(), false},
                               {std::numeric_limits<double>::infinity(), false},
                               {-48000.0, false},
                               {1.0e12, false}};
    constexpr int blockSize = 512;
    for (const auto& rateCase : rateCases)
    {
        SCOPED_TRACE("rate " + std::to_string(rateCase.rate));
        host::Lv2RawHost lv2(bundle(), VORNALT_LV2_URI, rateCase.rate, blockSize);
        ASSERT_EQ(lv2.isLoaded(), rateCase.supported);
        if (!rateCase.supported)
            continue;

        juce::AudioBuffer<float> input(4, blockSize), output(2, blockSize);
        ASSERT_TRUE(connectAudio(lv2, input, output));
        lv2.activate();
        test::StressSignal signal(48000.0, 0.25);
        while (!signal.finished())
        {
            signal.fill(input, blockSize, 2, 2);
            lv2.run(blockSize);
            ASSERT_EQ(test::findOutputFault(output, 2, blockSize), "");
        }
    }
}

// A host announcing a maximum of INT_MAX samples gets an instance prepared for
// the largest prepared block (it used to fail to allocate); a run of 65,536
// samples goes through in pieces of it, sounding exactly as an instance
// prepared for that block given the same audio in runs of its size.
TEST(Lv2HostAnnouncements, HugeMaximaRunInPiecesOfTheLargestPreparedBlock)
{
    constexpr double sampleRate = 48000.0;
    // The plug-in's largest prepared block.
    constexpr int largestPrepared = 4096;
    constexpr int length = 16 * largestPrepared;
    juce::AudioBuffer<float> input(4, length);
    test::StressSignal(sampleRate, 2.0).fill(input, length, 2, 2);
    const auto switchOn = [](host::Lv2RawHost& lv2)
    {
        for (const auto* id : {"wow", "WowBypass", "phase", "PhaseBypass"})
            lv2.setParameter(id, 1.0f);
    };

    host::Lv2RawHost reference(bundle(), VORNALT_LV2_URI, sampleRate, largestPrepared);
    ASSERT_TRUE(reference.isLoaded());
    juce::AudioBuffer<float> pieceIn(4, largestPrepared), pieceOut(2, largestPrepared), referenceOutput(2, length);
    ASSERT_TRUE(connectAudio(reference, pieceIn, pieceOut));
    reference.activate();
    switchOn(reference);
    for (int start = 0; start < length; start += largestPrepared)
    {
        for (int channel = 0; channel < 4; ++channel)
            pieceIn.copyFrom(channel, 0, input, channel, start, largestPrepared);
        reference.run(largestPrepared);
        for (int channel = 0; channel < 2; ++channel)
            referenceOutput.copyFrom(channel, start, pieceOut, channel, 0, largestPrepared);
    }

    host::Lv2RawHost lv2(bundle(), VORNALT_LV2_URI, sampleRate, INT_MAX);
    ASSERT_TRUE(lv2.isLoaded());
    juce::AudioBuffer<float> output(2, length);
    ASSERT_TRUE(connectAudio(lv2, input, output));
    lv2.activate();
    switchOn(lv2);
    lv2.run(length);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ(output.getSample(channel, i), referenceOutput.getSample(channel, i))
                << "channel " << channel << " sample " << i;
}

// A negative length passed as unsigned, or one far beyond any buffer a host
// has, leaves the output ports as they were; the next run is processed.
TEST(Lv2HostAnnouncements, ImpossibleRunLengthsReadAndWriteNothing)
{
    ActiveInstance instance;
    ASSERT_TRUE(instance.connected);
    auto& [lv2, input, output, connected] = instance;
    constexpr auto blockSize = ActiveInstance::blockSize;

    test::StressSignal signal(48000.0, 1.0);
    constexpr float untouched = 0.25f;
    for (const auto length : {-1, -512, INT_MIN, 1 << 21})
    {
        SCOPED_TRACE("length " + std::to_string(length));
        signal.fill(input, blockSize, 2, 2);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(output.getWritePointer(channel), untouched, blockSize);

        lv2.run(static_cast<uint32_t>(length));
        for (int channel = 0; channel < 2; ++channel)
            EXPECT_EQ(juce::FloatVectorOperations::findMinAndMax(output.getReadPointer(channel), blockSize),
                      juce::Range<float>(untouched, untouched));

        lv2.run(blockSize);
        EXPECT_EQ(test::findOutputFault(output, 2, blockSize), "");
    }
}

// LV2 requires a feature list, NULL-terminated but never NULL itself; a host
// that passes NULL gets no instance instead of a crash.
TEST(Lv2HostsBreakingAMust, InstantiationWithoutAFeatureListFails)
{
    host::Lv2RawHost lv2(bundle(), VORNALT_LV2_URI, 48000.0, 512);
    ASSERT_TRUE(lv2.isLoaded());
    EXPECT_FALSE(lv2.instantiatesWithoutFeatures(48000.0));
}

// LV2 requires a host to connect every port. One that leaves the atom output
// unconnected is told nothing, and the plug-in runs on: parameter changes and
// value requests in, audio out.
TEST(Lv2HostsBreakingAMust, AnUnconnectedAtomOutputIsToldNothing)
{
    ActiveInstance instance(false);
    ASSERT_TRUE(instance.connected);
    auto& [lv2, input, output, connected] = instance;
    constexpr auto blockSize = ActiveInstance::blockSize;

    test::StressSignal signal(48000.0, 0.25);
    for (int block = 0; !signal.finished(); ++block)
    {
        signal.fill(input, blockSize, 2, 2);
        lv2.setParameter("mix", block % 2 == 0 ? 0.2f : 0.9f);
        lv2.requestParameterValues();
        lv2.run(blockSize);
        ASSERT_EQ(test::findOutputFault(output, 2, blockSize), "") << "block " << block;
    }
}

// A state text is JUCE's base64 of the session block: its byte count, a '.', the
// bytes. One that counts more bytes than a state block may hold is refused
// before any of it is decoded, whatever it holds (here a session block the
// reader would take, padded); so is one whose count no block has. The
// instance keeps its state; the largest block allowed is still restored.
TEST(Lv2States, TextsCountingMoreThanAStateBlockAreRefused)
{
    host::Lv2RawHost source(bundle(), VORNALT_LV2_URI, 48000.0, 512);
    ASSERT_TRUE(source.isLoaded());
    source.activate();
    source.setParameter("mix", 0.3f);
    source.run(512);
    juce::MemoryBlock session;
    ASSERT_TRUE(session.fromBase64Encoding(source.savedStateText()));
    const auto paddedTo = [&](size_t size)
    {
        auto padded = session;
        padded.setSize(size, true);
        return padded.toBase64Encoding().toStdString();
    };

    const std::pair<const char*, std::string> refused[]{
        {"a session padded one byte past the limit", paddedTo(quorin::wrapper::largestStateBlock + 1)},
        {"a negative count", "-5." + paddedTo(8).substr(2)},
        {"the largest unsigned count", "4294967295.ABCD"},
        {"a count past 64 bits", "99999999999999999999999.ABCD"},
        {"a count with leading zeros past ten digits", "00000000000005.ABCD"},
        {"no count", ".ABCD"},
        {"no '.'", "12345"},
        {"nothing", ""},
    };
    for (const auto& [name, text] : refused)
    {
        SCOPED_TRACE(name);
        host::Lv2RawHost lv2(bundle(), VORNALT_LV2_URI, 48000.0, 512);
        ASSERT_TRUE(lv2.isLoaded());
        const auto before = lv2.savedStateText();
        EXPECT_NE(lv2.restoreStateText(text), LV2_STATE_SUCCESS);
        EXPECT_EQ(lv2.savedStateText(), before);
    }

    host::Lv2RawHost lv2(bundle(), VORNALT_LV2_URI, 48000.0, 512);
    ASSERT_TRUE(lv2.isLoaded());
    ASSERT_NE(lv2.savedStateText(), source.savedStateText());
    EXPECT_EQ(lv2.restoreStateText(paddedTo(quorin::wrapper::largestStateBlock)), LV2_STATE_SUCCESS);
    EXPECT_EQ(lv2.savedStateText(), source.savedStateText());
}
