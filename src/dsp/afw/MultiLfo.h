#pragma once

#include "dsp/afw/PhaseSine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace afw
{
namespace dsp
{
// Something that renders a block of control values into its own buffer.
template<typename T>
class ModulatorBase
{
public:
    virtual ~ModulatorBase() = default;

    virtual void prepare(const juce::dsp::ProcessSpec& spec) = 0;
    virtual void process(juce::dsp::AudioBlock<T>& block) = 0;

    // Renders numSamples values per prepared channel into the modulator's own
    // buffer and returns a view of them.
    juce::dsp::AudioBlock<T> render(size_t numSamples)
    {
        auto block = juce::dsp::AudioBlock<T>(output).getSubBlock(0, numSamples);
        process(block);
        return block;
    }

    const juce::AudioBuffer<T>& getOutput() const noexcept { return output; }

protected:
    juce::AudioBuffer<T> output;
};

// Low-frequency oscillator: walks a phase in radians and lets the derived class
// turn it into a waveform. Unipolar LFOs are mapped from [-1, 1] to [0, 1].
//
// The phase survives re-preparation and rate changes, so neither is heard as a
// jump; only an explicit setPhase restarts it.
template<typename T>
class Lfo : public ModulatorBase<T>
{
public:
    // The LFO's own single-precision pi, also in the double variant: the values it
    // renders stay those of the single-precision walk.
    static constexpr T pi = static_cast<T>(3.1415927f);
    static constexpr T twoPi = static_cast<T>(6.2831855f);

    void prepare(const juce::dsp::ProcessSpec& spec) override
    {
        numChannels = static_cast<int>(spec.numChannels);
        channelPhases.resize(spec.numChannels, T(0));
        sampleRate = static_cast<T>(static_cast<float>(spec.sampleRate));
        phaseIncrement = frequency / sampleRate * twoPi;
        this->output.setSize(numChannels, static_cast<int>(spec.maximumBlockSize), false, false, true);
    }

    void setRate(T hz) noexcept
    {
        frequency = hz;
        phaseIncrement = hz / sampleRate * twoPi;
    }

    // Offsets the second channel's phase by `cycles` whole periods. Needs at least
    // two prepared channels; with fewer it does nothing.
    void setChannelAdditionalPhase(T cycles)
    {
        if (numChannels < 2)
            return;
        channelPhases[1] = cycles * static_cast<T>(juce::MathConstants<double>::twoPi);
        for (auto offset : channelPhases)
            if (offset != T(0))
                hasChannelPhase = true;
    }

    void setBipolar(bool shouldBeBipolar) noexcept { bipolar = shouldBeBipolar; }

    // Phase in radians, [0, 2 pi). Setting 0 restarts the LFO.
    void setPhase(T newPhase) noexcept { phase = newPhase; }
    T getPhase() const noexcept { return phase; }

    T getRate() const noexcept { return frequency; }
    // True until a channel has a phase offset of its own: every channel
    // carries the same values.
    bool isSameOnEveryChannel() const noexcept { return !hasChannelPhase; }
    T getPhaseIncrement() const noexcept { return phaseIncrement; }
    T getSampleRate() const noexcept { return sampleRate; }

protected:
    // Renders the block with `shape` turning a phase (radians, [-pi, pi)) into
    // a waveform value, each sample's phase, shape and unipolar mapping in one
    // pass: for a shape that is a call of its own (a library sine), so that no
    // value goes through memory in between.
    template<typename Shape>
    void renderInOnePass(juce::dsp::AudioBlock<T>& block, Shape&& shape) noexcept
    {
        const auto noMore = [](juce::dsp::AudioBlock<T>&) noexcept {};
        if (bipolar)
            renderWith(block, shape, noMore);
        else
            renderWith(
                block, [&shape](T x) { return (shape(x) + T(1)) * T(0.5); }, noMore);
    }

    // The same in passes over the block: the phases, then the shape, then the
    // unipolar mapping, for a shape that the compiler can run over several
    // samples at once.
    template<typename Shape>
    void renderInPasses(juce::dsp::AudioBlock<T>& block, Shape&& shape) noexcept
    {
        renderWith(
            block, [](T x) noexcept { return x; },
            [this, &shape](juce::dsp::AudioBlock<T>& distinct)
            {
                for (size_t ch = 0; ch < distinct.getNumChannels(); ++ch)
                {
                    auto* x = distinct.getChannelPointer(ch);
                    for (size_t s = 0; s < distinct.getNumSamples(); ++s)
                        x[s] = shape(x[s]);
                }
                if (!bipolar)
                {
                    distinct.add(T(1));
                    distinct.multiplyBy(T(0.5));
                }
            });
    }

private:
    // Writes `wave` of each phase into the channels with a phase of their
    // own, lets `finish` work on those, and copies channel 0 to the others.
    template<typename Wave, typename Finish>
    void renderWith(juce::dsp::AudioBlock<T>& block, Wave&& wave, Finish&& finish) noexcept
    {
        const auto numSamples = block.getNumSamples();

        // Channels without a phase offset of their own all carry channel 0's
        // values: those are worked out once and copied.
        const auto distinctChannels =
            hasChannelPhase ? block.getNumChannels() : std::min(block.getNumChannels(), size_t{1});
        auto distinct = block.getSubsetChannelBlock(0, distinctChannels);

        const auto startPhase = phase;
        for (size_t ch = 0; ch < distinctChannels; ++ch)
            phase = writeWave(distinct.getChannelPointer(ch), numSamples, startPhase,
                              hasChannelPhase ? channelPhases[ch] : T(0), wave);
        if (distinctChannels == 0)
            phase = walkPhase(startPhase, numSamples);

        finish(distinct);

        for (size_t ch = distinctChannels; ch < block.getNumChannels(); ++ch)
            block.getSingleChannelBlock(ch).copyFrom(distinct.getSingleChannelBlock(0));
    }

    // Writes the waveform values of numSamples phases (radians, [-pi, pi)) of
    // a channel offset by `offset` from the walk that starts at `start`;
    // returns where the walk ends.
    template<typename Wave>
    T writeWave(T* destination, size_t numSamples, T start, T offset, Wave& wave) const noexcept
    {
        T walk = start;
        for (size_t s = 0; s < numSamples; ++s)
        {
            T p = walk + offset;
            if (p >= pi)
                p -= twoPi;
            destination[s] = wave(p);
            walk = step(walk);
        }
        return walk;
    }

    T walkPhase(T start, size_t numSamples) const noexcept
    {
        T walk = start;
        for (size_t s = 0; s < numSamples; ++s)
            walk = step(walk);
        return walk;
    }

    T step(T walk) const noexcept
    {
        walk += phaseIncrement;
        if (walk >= twoPi)
            walk -= twoPi;
        return walk;
    }

    int numChannels = -1;
    bool bipolar = true;
    T sampleRate = T(44100);
    T frequency = T(1);
    T phase = T(0);
    T phaseIncrement = T(1) / T(44100) * twoPi;
    bool hasChannelPhase = false;
    std::vector<T> channelPhases;
};

// LFO with a selectable waveform.
template<typename T>
class MultiLfo : public Lfo<T>
{
public:
    enum Waveform : int
    {
        sine = 0,
        square = 1,
        triangle = 2
    };

    void setWaveform(Waveform newWaveform) noexcept { waveform = newWaveform; }
    Waveform getWaveform() const noexcept { return waveform; }

    void process(juce::dsp::AudioBlock<T>& block) override
    {
        // The waveform is chosen once per block, not per sample.
        switch (waveform)
        {
            case square:
                this->renderInPasses(block, [](T x) { return x >= T(0) ? T(1) : T(-1); });
                break;
            case triangle:
                this->renderInPasses(block, [](T x) { return triangleAt(x); });
                break;
            case sine:
            default:
                // The double LFOs (the Doubler's and the Detune vibrato's) move
                // delays of at most a few hundred samples: a sine within an ulp
                // or two moves them by far less than 1e-12 samples.
                if constexpr (std::is_same_v<T, double>)
                    this->renderInPasses(block, [](T x) { return sineOfPhase(x); });
                else
                    this->renderInOnePass(block, [](T x) { return std::sin(x); });
                break;
        }
    }

private:
    // x: phase in radians, [-pi, pi). In step with the sine: 0 at phase 0, 1 at
    // pi / 2, -1 at -pi / 2.
    static T triangleAt(T x) noexcept
    {
        constexpr T halfPi = Lfo<T>::pi / T(2);
        if (x > halfPi)
            return T(2) - x / halfPi;
        if (x < -halfPi)
            return T(-2) - x / halfPi;
        return x / halfPi;
    }

    Waveform waveform = sine;
};
} // namespace dsp
} // namespace afw
