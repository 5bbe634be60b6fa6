// The built VST3 and LV2 bundles driven through JUCE's own hosting, as hosts
// drive them at the edges: every common sample rate and block size, mono and
// stereo, with and without a side-chain; every module at full amount at every
// oversampling factor; automation from another thread; session chunks good,
// foreign and broken; preparation cycles and blocks before any preparation.

#include "PluginHost.h"
#include "support/MessageLoop.h"
#include "support/ProcessorDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>

namespace
{
using host::apply;
using host::Format;

std::string formatName(Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

void setOversampling(juce::AudioPluginInstance& plugin, Format format, int index)
{
    apply(plugin, format, {{"oversampling", test::oversamplingIndexNormalised(index)}});
}

juce::MemoryBlock save(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation(block);
    return block;
}

void restore(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& block)
{
    plugin.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

// Moves every parameter, the host's bypass excepted, to a random value, as a
// session of its own.
void randomise(juce::AudioPluginInstance& plugin, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (auto* parameter : plugin.getParameters())
        if (parameter != plugin.getBypassParameter())
            parameter->setValue(anyValue(random));
}

// Lets the instance take parameter values handed over for the next block (the
// LV2 host passes them on only while it runs).
void processOneBlock(juce::AudioPluginInstance& plugin, int blockSize)
{
    juce::AudioBuffer<float> buffer(std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                    blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
}

// Where JUCE's LV2 host keeps the plug-in's chunk in its Turtle preset: a
// string property holding the chunk as base64. Start and end of that string.
std::pair<int, int> findLv2StateString(const juce::String& turtle)
{
    const juce::String key = "StateString> \"";
    const auto start = turtle.indexOf(key) + key.length();
    return {start, turtle.indexOfChar(start, '"')};
}

// The host-side state that carries `ours` (the plug-in's own chunk), built on
// `hostTemplate`, a state the same instance saved. JUCE's VST3 host keeps the
// component state as base64 inside an XML of its own; its LV2 host keeps a
// Turtle preset.
juce::MemoryBlock wrapChunk(Format format, const juce::MemoryBlock& hostTemplate, const juce::MemoryBlock& ours)
{
    juce::MemoryBlock wrapped;
    if (format == Format::vst3)
    {
        juce::XmlElement state("VST3PluginState");
        state.createNewChildElement("IComponent")->addTextElement(ours.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary(state, wrapped);
        return wrapped;
    }

    const auto turtle = hostTemplate.toString();
    const auto [start, end] = findLv2StateString(turtle);
    const auto replaced = turtle.substring(0, start) + ours.toBase64Encoding() + turtle.substring(end);
    wrapped.append(replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return wrapped;
}

// The plug-in's own chunk inside a host-side state (the reverse of wrapChunk,
// for a state the instance saved itself).
juce::MemoryBlock unwrapChunk(Format format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock ours;
    if (format == Format::vst3)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int)hostState.getSize());
        if (xml != nullptr)
            if (const auto* component = xml->getChildByName("IComponent"))
                ours.fromBase64Encoding(component->getAllSubText());
    }
    else
    {
        const auto turtle = hostState.toString();
        const auto [start, end] = findLv2StateString(turtle);
        ours.fromBase64Encoding(turtle.substring(start, end));
    }

    // The VST3 wrapper appends data of its own (the host bypass) behind our chunk.
    if (ours.getSize() >= 8)
        ours.setSize(std::min<size_t>(ours.getSize(), 9 + juce::ByteOrder::littleEndianInt(ours.begin() + 4)));
    return ours;
}

class Hosted : public ::testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = host::loadPlugin(GetParam(), 48000.0, 512);
        ASSERT_NE(plugin, nullptr) << host::bundlePath(GetParam());
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    Format format() const { return GetParam(); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

std::string formatParamName(const ::testing::TestParamInfo<Format>& info)
{
    return formatName(info.param);
}

INSTANTIATE_TEST_SUITE_P(Formats, Hosted, ::testing::Values(Format::vst3, Format::lv2), formatParamName);

// ---------------------------------------------------------------------------
// Sample rates, block sizes and bus layouts

class HostedAtSampleRate : public ::testing::TestWithParam<std::tuple<Format, double>>
{
};

// Each rate runs every block plan on every layout the format's host offers,
// with every module at full amount. JUCE's LV2 host keeps the ports the bundle
// declares, so LV2 runs the stereo main bus with the stereo side-chain only
// (Lv2Ports covers side-chain ports left unconnected). The whole grid takes
// about 9 s on VST3 and 3 s on LV2 (one core, release build).
TEST_P(HostedAtSampleRate, StaysCleanAndBoundedForEveryBlockSizeAndLayout)
{
    const auto [format, rate] = GetParam();
    auto plugin = host::loadPlugin(format, rate, 512);
    ASSERT_NE(plugin, nullptr);
    apply(*plugin, format, test::everyModuleAtFullAmount());

    int layoutsRun = 0;
    for (const auto blockPlan : test::everyBlockPlan)
        for (const auto layout : test::everyBusLayout)
        {
            const test::GridCase gridCase{rate, blockPlan, layout};
            const auto result = test::runGridCase(*plugin, gridCase, 0.25);
            if (format == Format::vst3)
            {
                ASSERT_TRUE(result.layoutAccepted) << gridCase.describe();
            }
            if (!result.layoutAccepted)
                continue;
            ++layoutsRun;
            EXPECT_EQ(result.run.fault, "") << gridCase.describe();
        }
    EXPECT_GE(layoutsRun, 6) << "every block plan on at least the stereo layout";
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, HostedAtSampleRate,
                         ::testing::Combine(::testing::Values(Format::vst3, Format::lv2),
                                            ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0)),
                         [](const auto& testInfo)
                         {
                             return formatName(std::get<0>(testInfo.param)) + "_" +
                                    std::to_string(static_cast<int>(std::get<1>(testInfo.param)));
                         });

TEST_P(Hosted, EveryModuleAtFullAmountStaysCleanAtEveryOversamplingFactor)
{
    apply(*plugin, format(), test::everyModuleAtFullAmount());
    for (const auto rate : {48000.0, 192000.0})
        for (int factor = 0; factor < 4; ++factor)
        {
            setOversampling(*plugin, format(), factor);
            const test::GridCase gridCase{rate, 512, {2, 2}};
            const auto result = test::runGridCase(*plugin, gridCase, 0.5);
            ASSERT_TRUE(result.layoutAccepted);
            EXPECT_EQ(result.run.fault, "") << rate << " Hz, factor index " << factor;
        }
}

// ---------------------------------------------------------------------------
// Automation from another thread

// A host thread automates every parameter (the host's bypass included) with
// random jumps and ramps while the audio thread processes and the message
// thread saves the session now and then. A bypassed block hands the input on
// unprocessed (only delayed), so the input holds no denormals here.
TEST_P(Hosted, AutomatingEveryParameterFromAnotherThreadWhileProcessing)
{
    apply(*plugin, format(), test::everyModuleAtFullAmount());
    plugin->prepareToPlay(48000.0, 512);

    test::AudioThread audio(*plugin, 48000.0, 512, false);
    std::atomic<bool> automating{true};
    std::thread automation(
        [&]
        {
            auto& parameters = plugin->getParameters();
            std::mt19937 random(17);
            std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
            std::uniform_int_distribution<int> anyParameter(0, parameters.size() - 1);
            while (automating.load())
            {
                for (auto* parameter : parameters)
                    parameter->setValue(anyValue(random));

                auto* ramped = parameters[anyParameter(random)];
                const auto from = anyValue(random);
                const auto to = anyValue(random);
                for (int step = 0; step <= 64 && automating.load(); ++step)
                {
                    ramped->setValue(from + (to - from) * static_cast<float>(step) / 64.0f);
                    std::this_thread::yield();
                }
            }
        });

    for (int round = 0; round < 20; ++round)
    {
        audio.waitForBlocks(audio.blocksProcessed() + 25);
        EXPECT_GT(save(*plugin).getSize(), 0u);
    }
    automating = false;
    automation.join();
    EXPECT_EQ(audio.stop(), "");
}

// ---------------------------------------------------------------------------
// Session state

TEST_P(Hosted, SavesIdenticalBytesTwiceAndRestoresEveryParameter)
{
    plugin->prepareToPlay(48000.0, 512);
    randomise(*plugin, 1);
    processOneBlock(*plugin, 512);
    const auto saved = save(*plugin);
    EXPECT_EQ(save(*plugin), saved);

    // Every parameter half its range away, so that the restore changes each
    // of them.
    for (auto* parameter : plugin->getParameters())
        if (parameter != plugin->getBypassParameter())
            parameter->setValue(std::fmod(parameter->getValue() + 0.5f, 1.0f));
    processOneBlock(*plugin, 512);
    ASSERT_NE(unwrapChunk(format(), save(*plugin)), unwrapChunk(format(), saved));

    restore(*plugin, saved);
    processOneBlock(*plugin, 512);
    EXPECT_EQ(unwrapChunk(format(), save(*plugin)), unwrapChunk(format(), saved));

    // JUCE's LV2 host does not echo a restored state into its parameter
    // objects; the plug-in's own chunk above is the comparison there. The VST3
    // host shows every value as the plug-in keeps it (snapped to the range's
    // steps), as does a new instance given the same session.
    if (format() == Format::vst3)
    {
        auto fresh = host::loadPlugin(format(), 48000.0, 512);
        ASSERT_NE(fresh, nullptr);
        restore(*fresh, saved);
        for (int i = 0; i < plugin->getParameters().size(); ++i)
            EXPECT_EQ(plugin->getParameters()[i]->getValue(), fresh->getParameters()[i]->getValue())
                << plugin->getParameters()[i]->getName(100);
    }
}

// Sessions saved by another instance are restored on the message thread while
// the audio thread runs; what stays is the last one restored.
TEST_P(Hosted, RestoresAnotherSessionWhileProcessing)
{
    std::vector<juce::MemoryBlock> sessions;
    {
        auto other = host::loadPlugin(format(), 48000.0, 512);
        ASSERT_NE(other, nullptr);
        other->prepareToPlay(48000.0, 512);
        for (std::uint32_t seed = 1; seed <= 3; ++seed)
        {
            randomise(*other, seed);
            processOneBlock(*other, 512);
            sessions.push_back(save(*other));
        }
        other->releaseResources();
    }

    apply(*plugin, format(), test::everyModuleAtFullAmount());
    plugin->prepareToPlay(48000.0, 512);
    test::AudioThread audio(*plugin, 48000.0, 512);
    for (int round = 0; round < 15; ++round)
    {
        restore(*plugin, sessions[(size_t)round % sessions.size()]);
        audio.waitForBlocks(audio.blocksProcessed() + 5);
    }
    EXPECT_EQ(audio.stop(), "");
    EXPECT_EQ(unwrapChunk(format(), save(*plugin)), unwrapChunk(format(), sessions[14 % sessions.size()]));
}

// Chunks that are not a readable state of ours, handed over by the host as
// the plug-in's state: none may crash it, and each leaves the state exactly as
// it was.
TEST_P(Hosted, BrokenChunksNeverCrashAndLeaveTheStateAlone)
{
    plugin->prepareToPlay(48000.0, 512);
    randomise(*plugin, 5);
    processOneBlock(*plugin, 512);
    const auto hostState = save(*plugin);
    const auto good = unwrapChunk(format(), hostState);
    ASSERT_GT(good.getSize(), 9u);

    // Another session's chunk, the one the readable variants carry.
    randomise(*plugin, 6);
    processOneBlock(*plugin, 512);
    const auto other = unwrapChunk(format(), save(*plugin));
    restore(*plugin, hostState);
    processOneBlock(*plugin, 512);
    ASSERT_EQ(unwrapChunk(format(), save(*plugin)), good);

    std::mt19937 random(11);
    const auto randomBytes = [&](size_t size)
    {
        juce::MemoryBlock block(size);
        for (size_t i = 0; i < size; ++i)
            block[i] = static_cast<char>(random());
        return block;
    };
    const auto withLength = [&](juce::uint32 length)
    {
        juce::MemoryBlock block(other);
        const auto bytes = juce::ByteOrder::swapIfBigEndian(length);
        std::memcpy(block.begin() + 4, &bytes, 4);
        return block;
    };

    // A chunk cut short is never read, wherever the cut falls: among them the
    // cuts JUCE's own reader would take as whole (inside the root's closing
    // tag, before the closing zero) and as an empty state (just after the
    // root's name). Bytes a host appends behind a whole chunk are padding.
    const std::string text(static_cast<const char*>(other.getData()), other.getSize());
    const auto lastClosingTag = text.rfind("</");
    const std::string rootTag = "<quorinVornaltParameters";
    const auto rootNameEnd = text.find(rootTag) + rootTag.size();
    ASSERT_GT(lastClosingTag, rootNameEnd);

    std::vector<std::pair<std::string, juce::MemoryBlock>> unreadable, readable;
    for (size_t size = 0; size < other.getSize(); size += size < 24 ? 1 : other.getSize() / 41)
        unreadable.emplace_back("cut to " + std::to_string(size), juce::MemoryBlock(other.getData(), size));
    for (const size_t size : {rootNameEnd, lastClosingTag, lastClosingTag + 1, lastClosingTag + 4, text.size() - 1})
        unreadable.emplace_back("cut to " + std::to_string(size), juce::MemoryBlock(other.getData(), size));
    unreadable.emplace_back("length past its end", withLength(0x7fffffffu));
    {
        juce::MemoryBlock padded(other);
        padded.append(randomBytes(100).getData(), 100);
        readable.emplace_back("with padding behind it", padded);
    }

    for (const size_t size : std::initializer_list<size_t>{1, 8, 9, 64, 5000})
        unreadable.emplace_back("random " + std::to_string(size), randomBytes(size));
    {
        auto block = randomBytes(3000);
        std::memcpy(block.begin(), other.begin(), 8);
        unreadable.emplace_back("header and random text", block);
    }
    unreadable.emplace_back("length 0", withLength(0));
    unreadable.emplace_back("negative length", withLength(0x80000000u));
    {
        juce::MemoryBlock block(other);
        std::swap(block[0], block[3]);
        unreadable.emplace_back("magic swapped", block);
    }
    {
        juce::MemoryBlock foreign;
        juce::AudioProcessor::copyXmlToBinary(juce::XmlElement("someOtherPlugin"), foreign);
        unreadable.emplace_back("another plug-in's chunk", foreign);
    }

    for (const auto& [cases, expected] : {std::make_pair(&unreadable, &good), std::make_pair(&readable, &other)})
        for (const auto& [name, chunk] : *cases)
        {
            restore(*plugin, hostState);
            restore(*plugin, wrapChunk(format(), hostState, chunk));
            processOneBlock(*plugin, 512);
            EXPECT_EQ(unwrapChunk(format(), save(*plugin)), *expected) << name;
        }

    // Damaged text may or may not still parse; whatever it gives must be a
    // state the plug-in runs cleanly with and saves and restores again alike.
    for (int round = 0; round < 40; ++round)
    {
        juce::MemoryBlock damaged(other);
        for (int flip = 0; flip < 1 + round % 4; ++flip)
            damaged[9 + random() % (damaged.getSize() - 10)] = static_cast<char>(random());
        restore(*plugin, wrapChunk(format(), hostState, damaged));
        const auto result = test::runStressSignal(*plugin, 48000.0, test::BlockSizes(512, 512), 512, 0.05,
                                                  std::numeric_limits<float>::max());
        EXPECT_EQ(result.fault, "") << "round " << round;
        const auto after = save(*plugin);
        restore(*plugin, after);
        processOneBlock(*plugin, 512);
        EXPECT_EQ(unwrapChunk(format(), save(*plugin)), unwrapChunk(format(), after)) << "round " << round;
    }
}

// ---------------------------------------------------------------------------
// Preparation

TEST_P(Hosted, SurvivesPreparationCyclesAndRateChangesBetweenBlocks)
{
    apply(*plugin, format(), test::everyModuleAtFullAmount());
    struct Step
    {
        double rate;
        int blockSize;
        bool releaseFirst;
    };
    const Step steps[] = {{48000.0, 512, false}, {48000.0, 512, true},    {96000.0, 512, false},
                          {44100.0, 64, true},   {192000.0, 4096, false}, {44100.0, 4096, false},
                          {88200.0, 1, true},    {48000.0, 1024, false}};

    for (const auto& step : steps)
    {
        if (step.releaseFirst)
            plugin->releaseResources();
        plugin->prepareToPlay(step.rate, step.blockSize);
        const auto result =
            test::runStressSignal(*plugin, step.rate, test::BlockSizes(0, step.blockSize), step.blockSize, 0.1);
        EXPECT_EQ(result.fault, "") << step.rate << " Hz, block " << step.blockSize;
    }
    EXPECT_TRUE(test::deliverMessagesUntil([this] { return plugin->getLatencySamples() == 98; }));
    EXPECT_EQ(plugin->getLatencySamples(), 98);
}

// A host that runs blocks before it prepares the instance gets clean audio
// (the input handed on untouched, so it holds no denormals here).
TEST_P(Hosted, ProcessesCleanlyBeforeAnyPreparation)
{
    const auto result =
        test::runStressSignal(*plugin, 48000.0, test::BlockSizes(0, 512), 512, 0.1, test::maxOutputPeak, false);
    EXPECT_EQ(result.fault, "");
}

// With the host's bypass on, the input comes out as late as the reported
// latency, as it does while processing: hosts delay the other tracks by that
// latency whether the instance is bypassed or not.
TEST_P(Hosted, BypassedKeepsTheReportedLatency)
{
    plugin->prepareToPlay(48000.0, 256);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    bypass->setValue(1.0f);
    processOneBlock(*plugin, 256);
    EXPECT_TRUE(test::deliverMessagesUntil([this] { return plugin->getLatencySamples() > 0; }));
    const auto latency = plugin->getLatencySamples();
    ASSERT_GT(latency, 0);

    juce::AudioBuffer<float> buffer(std::max(plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()),
                                    256);
    juce::MidiBuffer midi;
    std::vector<float> output;
    for (int block = 0; block < 3; ++block)
    {
        buffer.clear();
        if (block == 0)
            for (int channel = 0; channel < plugin->getMainBusNumInputChannels(); ++channel)
                buffer.setSample(channel, 10, 1.0f);
        plugin->processBlock(buffer, midi);
        output.insert(output.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
    }
    for (size_t i = 0; i < output.size(); ++i)
        EXPECT_EQ(output[i], i == static_cast<size_t>(10 + latency) ? 1.0f : 0.0f) << i;
}
} // namespace
