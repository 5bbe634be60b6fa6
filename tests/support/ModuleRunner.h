#pragma once

// Drives a side-chain module (ProcessWithSidechain) the way the engine does:
// consecutive blocks of at most `blockSize` samples, each with a modulation
// block of the same length.

#include "support/Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace test
{
inline juce::dsp::ProcessSpec stereoSpec(double sampleRate, int blockSize)
{
    return {sampleRate, static_cast<juce::uint32>(blockSize), 2};
}

// `numChannels` channels each holding `signal`.
inline juce::AudioBuffer<double> makeBuffer(const std::vector<double>& signal, int numChannels = 2)
{
    juce::AudioBuffer<double> buffer;
    fillAllChannels(buffer, numChannels, signal);
    return buffer;
}

inline juce::AudioBuffer<double> makeSilence(int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<double> buffer(numChannels, numSamples);
    buffer.clear();
    return buffer;
}

// Runs `module` over `audio` in blocks, with `modulation` on every channel of
// a `modulationChannels`-channel modulation block.
template<typename Module>
void runModule(Module& module, juce::AudioBuffer<double>& audio, int blockSize, float modulation = 0.0f,
               int modulationChannels = 2)
{
    juce::AudioBuffer<float> sidechain(modulationChannels, blockSize);
    processInBlocks(
        audio, blockSize,
        [&](juce::dsp::AudioBlock<double>& block)
        {
            for (int channel = 0; channel < modulationChannels; ++channel)
                juce::FloatVectorOperations::fill(sidechain.getWritePointer(channel), modulation, blockSize);

            module.process(block, juce::dsp::AudioBlock<float>(sidechain).getSubBlock(0, block.getNumSamples()));
        });
}

// Runs `module` over `audio` in blocks, with modulation[i] for sample i on
// both channels of the modulation block.
template<typename Module>
void runModuleModulatedBy(Module& module, juce::AudioBuffer<double>& audio, int blockSize,
                          const std::vector<float>& modulation)
{
    jassert(modulation.size() >= static_cast<size_t>(audio.getNumSamples()));
    juce::AudioBuffer<float> sidechain(2, blockSize);
    int start = 0;
    processInBlocks(audio, blockSize,
                    [&](juce::dsp::AudioBlock<double>& block)
                    {
                        const auto length = static_cast<int>(block.getNumSamples());
                        for (int channel = 0; channel < 2; ++channel)
                            juce::FloatVectorOperations::copy(sidechain.getWritePointer(channel),
                                                              modulation.data() + start, length);
                        module.process(
                            block, juce::dsp::AudioBlock<float>(sidechain).getSubBlock(0, static_cast<size_t>(length)));
                        start += length;
                    });
}

// A side-chain modulation that holds each of a few values for runs of
// uneven length (a single sample among them), some pushing an amount of 0.5
// past 0 or 1: `numSamples` long.
inline std::vector<float> steppedModulation(int numSamples)
{
    constexpr float values[] = {0.25f, -0.6f, 0.7f, 0.0f, 0.3f, 0.7f, -0.1f};
    constexpr int runLengths[] = {1, 3, 40, 2, 100, 17, 1};
    std::vector<float> modulation;
    for (size_t run = 0; modulation.size() < static_cast<size_t>(numSamples); ++run)
        modulation.insert(modulation.end(), static_cast<size_t>(runLengths[run % std::size(runLengths)]),
                          values[run % std::size(values)]);
    modulation.resize(static_cast<size_t>(numSamples));
    return modulation;
}

// Runs `module` over `numSamples` of silence and drops the result (lets ramps
// settle while the module is live).
template<typename Module>
void settle(Module& module, int numSamples, int blockSize, float modulation = 0.0f, int numChannels = 2)
{
    auto silence = makeSilence(numSamples, numChannels);
    runModule(module, silence, blockSize, modulation, numChannels);
}
// Length in samples of the module ramps (amount, global mix, gate, on/off).
inline int moduleRampSteps(double sampleRate)
{
    return static_cast<int>(std::floor(static_cast<double>(0.05f) * sampleRate));
}

// Prepares `module` with its amount and global mix at rest, switches it on and,
// when it is live, runs it on silence (with `modulation`) until every ramp rests.
// The side-chain gate stands open or shut from the start.
template<typename Module>
void prepareSettled(Module& module, const juce::dsp::ProcessSpec& spec, float amount, float globalMix = 1.0f,
                    bool sidechainOpen = false, float modulation = 0.0f)
{
    module.setSidechainActive(sidechainOpen);
    module.setSidechainEnabled(sidechainOpen);
    module.setMix(amount);
    module.setGlobalMix(globalMix);
    module.prepare(spec);
    module.setEnabled(1.0f);
    settle(module, 2 * moduleRampSteps(spec.sampleRate), static_cast<int>(spec.maximumBlockSize), modulation,
           static_cast<int>(spec.numChannels));
}

// The two ways a module with an amount rests: on at amount 0, and switched off at full amount.
struct RestingSetting
{
    const char* name;
    float amount;
    float enabled;
};

inline constexpr RestingSetting restingSettings[] = {{"amount 0", 0.0f, 1.0f}, {"switched off", 1.0f, 0.0f}};

// Whether `module`, prepared and settled at `setting`'s amount, then switched as `setting` says
// and settled again, hands a quarter of a second of noise back bit for bit.
template<typename Module>
bool passesNoiseUntouchedAtRest(Module& module, const juce::dsp::ProcessSpec& spec, const RestingSetting& setting)
{
    const auto blockSize = static_cast<int>(spec.maximumBlockSize);
    prepareSettled(module, spec, setting.amount);
    module.setEnabled(setting.enabled);
    settle(module, 2 * moduleRampSteps(spec.sampleRate), blockSize);

    auto audio = makeBuffer(makeNoise<double>(static_cast<int>(0.25 * spec.sampleRate), 7, 0.7));
    const auto input = audio;
    runModule(module, audio, blockSize);
    return isBitIdentical(audio, input);
}

// Whether a module at `amount`, its side-chain open, makes of noise under
// steppedModulation() in blocks of `blockSize` the very bits it makes in
// one-sample blocks, where every law is worked out afresh for each sample.
template<typename Module>
bool followsSteppedModulationAsSampleBySample(const juce::dsp::ProcessSpec& spec, float amount, int blockSize)
{
    Module stepped, oneByOne;
    for (auto* module : {&stepped, &oneByOne})
        prepareSettled(*module, spec, amount, 1.0f, true);

    const auto length = 3 * blockSize + 211;
    const auto modulation = steppedModulation(length);
    auto audio = makeBuffer(makeNoise<double>(length, 3, 0.5));
    auto reference = audio;
    runModuleModulatedBy(stepped, audio, blockSize, modulation);
    runModuleModulatedBy(oneByOne, reference, 1, modulation);
    return isBitIdentical(audio, reference);
}
} // namespace test
