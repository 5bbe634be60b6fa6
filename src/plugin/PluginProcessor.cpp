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
    , engine(apvts)
{
    positionInfo.setBpm(fallbackTempo);
    quorin::resetNonAudioParameters(apvts.state);
    bypassDelay.setMaximumDelayInSamples(engine.latencySamples);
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
        workBuffer.setSize(2, 0, false, false, true);
        sidechainBuffer.setSize(2, 0, false, false, true);
        setLatencySamples(0);
        deviceWatch.prepared(sampleRate, samplesPerBlock, false);
        return;
    }

    // Memory follows the rate and block size only; the wrapper prepares again with
    // unchanged values (when the host connects or disconnects the side-chain, after
    // a stop), and that allocates nothing. Longer blocks than the largest prepared
    // size run in pieces of it.
    const auto preparedSize = quorin::HostLimits::preparedBlockSize(samplesPerBlock);
    const auto changed =
        sampleRate != processSpec.sampleRate || static_cast<juce::uint32>(preparedSize) != processSpec.maximumBlockSize;
    if (changed && preparedSize > 0)
    {
        processSpec = {sampleRate, static_cast<juce::uint32>(preparedSize), 2};
        dataSource.prepare(sampleRate);
        workBuffer.setSize(2, preparedSize, false, false, true);
        sidechainBuffer.setSize(2, preparedSize, false, false, true);
        bypassDelay.prepare(processSpec);
        bypassDelay.setDelay(static_cast<float>(engine.latencySamples));
    }

    // Every preparation starts the chain from silence, so that nothing it held
    // before (a tail, or a filter state that a bad value once broke) outlives a
    // preparation.
    if (processSpec.maximumBlockSize > 0)
    {
        engine.initialize(processSpec);
        bypassDelay.reset();
    }
    enginePosition.store(0, std::memory_order_relaxed);

    setLatencySamples(engine.latencySamples);
    deviceWatch.prepared(sampleRate, samplesPerBlock, workBuffer.getNumSamples() > 0);
}

std::int64_t Template01AudioProcessor::streamPosition() const noexcept
{
    return enginePosition.load(std::memory_order_relaxed);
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
    const juce::ScopedLock lock(processLock);
    refreshTempo();
    juce::ScopedNoDenormals noDenormals;

    auto main = channelsOfBus(buffer, 0);
    const auto preparedSize = workBuffer.getNumSamples();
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
        processPrepared(main, sidechain, start, length);
        start += length;
    } while (start < numSamples);
}

void Template01AudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedLock lock(processLock);
    auto main = channelsOfBus(buffer, 0);
    deviceWatch.blockArrived(workBuffer.getNumSamples() == 0);
    if (workBuffer.getNumSamples() == 0)
    {
        passThroughUnprepared(main);
        return;
    }

    for (int channel = 0; channel < std::min(main.getNumChannels(), 2); ++channel)
    {
        auto* samples = main.getWritePointer(channel);
        for (int i = 0; i < main.getNumSamples(); ++i)
        {
            bypassDelay.pushSample(channel, quorin::InputGuard::clean(samples[i]));
            samples[i] = bypassDelay.popSample(channel);
        }
    }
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
                                               const juce::AudioBuffer<float>& sidechain, int start, int numSamples)
{
    const auto mainChannels = main.getNumChannels();
    // The engine reads two side-chain channels at most.
    const auto sideChannels = std::min(sidechain.getNumChannels(), sidechainBuffer.getNumChannels());

    // Without a main channel the engine runs on silence, not on what the last block left.
    if (mainChannels == 0)
        workBuffer.clear(0, numSamples);

    if (numSamples > 0 && mainChannels > 0)
    {
        // The main channels are cleaned where they are: the output replaces them.
        for (int channel = 0; channel < std::min(mainChannels, 2); ++channel)
        {
            auto* samples = main.getWritePointer(channel, start);
            quorin::InputGuard::clean(samples, samples, numSamples);
        }
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto* source = main.getReadPointer(std::min(channel, mainChannels - 1), start);
            auto* destination = workBuffer.getWritePointer(channel);
            for (int i = 0; i < numSamples; ++i)
                destination[i] = static_cast<double>(source[i]);
        }
    }

    // The side-chain is the host's to keep; it is cleaned into a buffer of ours.
    if (numSamples > 0)
        for (int channel = 0; channel < sideChannels; ++channel)
            quorin::InputGuard::clean(sidechain.getReadPointer(channel, start),
                                      sidechainBuffer.getWritePointer(channel), numSamples);

    auto workBlock = juce::dsp::AudioBlock<double>(workBuffer).getSubBlock(0, static_cast<size_t>(numSamples));
    const auto sideBlock = juce::dsp::AudioBlock<const float>(
        sidechainBuffer.getArrayOfReadPointers(), static_cast<size_t>(sideChannels), static_cast<size_t>(numSamples));

    engine.process(workBlock, sideBlock);
    enginePosition.store(engine.samplesProcessed(), std::memory_order_relaxed);

    if (numSamples > 0 && mainChannels > 0)
    {
        for (int channel = 0; channel < std::min(mainChannels, 2); ++channel)
        {
            const auto* source = workBuffer.getReadPointer(channel);
            auto* destination = main.getWritePointer(channel, start);
            for (int i = 0; i < numSamples; ++i)
                destination[i] = static_cast<float>(source[i]);
        }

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
    quorin::writeHostState(apvts, destData);
}

void Template01AudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool Template01AudioProcessor::restoreState(const void* data, int sizeInBytes)
{
    return quorin::readHostState(apvts, data, sizeInBytes);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Template01AudioProcessor();
}
