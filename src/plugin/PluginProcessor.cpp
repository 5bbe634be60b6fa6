#include "plugin/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "plugin/HostLimits.h"
#include "plugin/HostState.h"
#include "plugin/InputGuard.h"
#include "plugin/ParameterLayout.h"

namespace
{
constexpr double fallbackTempo = 120.0;

// Before any preparation the input passes through, only guarded.
void passThroughUnprepared(juce::AudioBuffer<float>& main)
{
    for (int channel = 0; channel < main.getNumChannels(); ++channel)
    {
        auto* samples = main.getWritePointer(channel);
        quorin::InputGuard::clean(samples, samples, main.getNumSamples());
    }
}
} // namespace

Template01AudioProcessor::Template01AudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)
                               .withInput("Sidechain", juce::AudioChannelSet::stereo(), true))
    , apvts(*this, nullptr, juce::Identifier(quorin::parameterRootId), quorin::createParameterLayout())
    , heldValues(getParameters().size())
    , engine(apvts)
{
    positionInfo.setBpm(fallbackTempo);
    quorin::resetNonAudioParameters(apvts.state);
}

Template01AudioProcessor::~Template01AudioProcessor() = default;

const juce::String Template01AudioProcessor::getName() const
{
    return "Vornalt 2";
}

void Template01AudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock lock(processLock);

    // A rate we do not support cannot be refused here: the processor goes back
    // to its unprepared state, in which blocks pass through unchanged and
    // undelayed, and keeps its buffers for the next preparation.
    if (!quorin::HostLimits::supportsSampleRate(sampleRate))
    {
        processSpec = {0.0, 0, 0};
        preparedSize = 0;
        setLatencySamples(0);
        deviceWatch.prepared(sampleRate, samplesPerBlock, false);
        return;
    }

    // Memory follows the rate and block size only; the wrapper prepares again with
    // unchanged values (when the host connects or disconnects the side-chain, after
    // a stop), and that allocates nothing. Longer blocks than the largest prepared
    // size run in pieces of it.
    const auto newBlockSize = quorin::HostLimits::preparedBlockSize(samplesPerBlock);
    const auto changed =
        sampleRate != processSpec.sampleRate || static_cast<juce::uint32>(newBlockSize) != processSpec.maximumBlockSize;
    if (changed && newBlockSize > 0)
    {
        processSpec = {sampleRate, static_cast<juce::uint32>(newBlockSize), 2};
        dataSource.prepare(sampleRate);
        steps.prepare(newBlockSize);
        bypassGlide.prepare(sampleRate, latency(), newBlockSize);
    }

    // Every preparation starts the chain from silence, so that nothing it held
    // before (a tail, or a filter state that a bad value once broke) outlives a
    // preparation.
    if (processSpec.maximumBlockSize > 0)
    {
        auto engineSpec = processSpec;
        engineSpec.maximumBlockSize = static_cast<juce::uint32>(steps.maximumEngineBlock());
        engine.initialize(engineSpec);
        steps.reset();
        bypassGlide.reset();
    }
    preparedSize = static_cast<int>(processSpec.maximumBlockSize);
    receivedSamples = 0;
    streamSamples.store(0, std::memory_order_relaxed);

    setLatencySamples(latency());
    deviceWatch.prepared(sampleRate, samplesPerBlock, preparedSize > 0);
}

std::int64_t Template01AudioProcessor::streamPosition() const noexcept
{
    return streamSamples.load(std::memory_order_relaxed);
}

int Template01AudioProcessor::latency() const noexcept
{
    return engine.latencySamples + quorin::WholeSteps::latency;
}

void Template01AudioProcessor::releaseResources()
{
    deviceWatch.released();
}

bool Template01AudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input.isDisabled() || output.isDisabled())
        return false;
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return input == output;
}

void Template01AudioProcessor::refreshTempo()
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return;

    if (const auto position = hostPlayHead->getPosition())
    {
        positionInfo = *position;
        if (!positionInfo.getBpm().hasValue())
            positionInfo.setBpm(fallbackTempo);
    }

    bpm.store(*positionInfo.getBpm());
}

void Template01AudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock(buffer, false);
}

void Template01AudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock(buffer, true);
}

void Template01AudioProcessor::processHostBlock(juce::AudioBuffer<float>& buffer, bool bypassed)
{
    const juce::ScopedLock lock(processLock);
    refreshTempo();
    juce::ScopedNoDenormals noDenormals;

    auto main = channelsOfBus(buffer, 0);
    deviceWatch.blockArrived(preparedSize == 0);
    if (preparedSize == 0)
    {
        passThroughUnprepared(main);
        return;
    }

    const auto sidechain = channelsOfBus(buffer, 1);
    const auto numSamples = buffer.getNumSamples();

    // A host that sends more than it announced still gets the effect and the
    // latency: the block runs in pieces of the prepared size.
    int start = 0;
    do
    {
        const auto length = std::min(preparedSize, numSamples - start);
        processPrepared(main, sidechain, start, length, bypassed);
        start += length;
    } while (start < numSamples);
}

juce::AudioBuffer<float> Template01AudioProcessor::channelsOfBus(juce::AudioBuffer<float>& buffer, int inputBus) const
{
    const auto held = buffer.getNumChannels();
    const auto first = std::min(getChannelIndexInProcessBlockBuffer(true, inputBus, 0), held);
    const auto count = std::clamp(held - first, 0, getChannelCountOfBus(true, inputBus));
    if (count == 0)
        return {};
    return {buffer.getArrayOfWritePointers() + first, count, buffer.getNumSamples()};
}

void Template01AudioProcessor::processPrepared(juce::AudioBuffer<float>& main,
                                               const juce::AudioBuffer<float>& sidechain, int start, int numSamples,
                                               bool bypassed)
{
    const auto mainChannels = main.getNumChannels();
    // The engine reads two side-chain channels at most.
    const auto sideChannels = std::min(sidechain.getNumChannels(), quorin::WholeSteps::numChannels);

    // The main channels are cleaned where they are: the output replaces them.
    for (int channel = 0; channel < std::min(mainChannels, 2); ++channel)
    {
        auto* samples = main.getWritePointer(channel, start);
        quorin::InputGuard::clean(samples, samples, numSamples);
    }
    const auto keptDry = bypassGlide.keepInput(main, start, numSamples);
    for (int channel = 0; channel < quorin::WholeSteps::numChannels; ++channel)
    {
        auto* destination = steps.mainInput(channel);
        // Without a main channel the engine runs on silence, not on what was left before.
        if (mainChannels == 0)
        {
            std::fill_n(destination, numSamples, 0.0);
            continue;
        }
        const auto* source = main.getReadPointer(std::min(channel, mainChannels - 1), start);
        for (int i = 0; i < numSamples; ++i)
            destination[i] = static_cast<double>(source[i]);
    }

    // The side-chain is the host's to keep; it is cleaned into a buffer of ours.
    for (int channel = 0; channel < sideChannels; ++channel)
        quorin::InputGuard::clean(sidechain.getReadPointer(channel, start), steps.sideInput(channel), numSamples);

    if (const auto wholeSteps = steps.take(numSamples); wholeSteps > 0)
    {
        auto workBlock = steps.mainSteps(wholeSteps);
        engine.process(workBlock, steps.sideSteps(wholeSteps, sideChannels));
        steps.processed(wholeSteps);
    }
    receivedSamples += numSamples;
    streamSamples.store(receivedSamples, std::memory_order_relaxed);

    // Without a main channel the output of these samples goes nowhere, but it goes: the next
    // block's is the next one.
    steps.readOutput(main, mainChannels, start, numSamples);
    bypassGlide.applyTo(main, keptDry, bypassed);
    if (numSamples > 0 && mainChannels > 0)
    {
        // A view of this piece of the host's buffer; it refers to the channels, so
        // nothing is allocated.
        const juce::AudioBuffer<float> piece(main.getArrayOfWritePointers(), mainChannels, start, numSamples);
        dataSource.pushSamples(piece);
    }
}

juce::AudioProcessorEditor* Template01AudioProcessor::createEditor()
{
    return new Template01AudioProcessorEditor(*this);
}

void Template01AudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    quorin::writeHostState(apvts, destData, &heldValues);
}

void Template01AudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool Template01AudioProcessor::restoreState(const void* data, int sizeInBytes)
{
    return quorin::readHostState(apvts, data, sizeInBytes, &heldValues);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Template01AudioProcessor();
}
