#pragma once

#include <juce_dsp/juce_dsp.h>

#include <functional>
#include <memory>

namespace afw
{
namespace dsp
{
// The values of a juce::dsp::Oscillator<T> initialised with a lookup table,
// bit for bit, for one channel: the generator read through a table over
// -pi..pi at phase - pi, the phase advancing by 2 pi x frequency / rate per
// sample, the frequency gliding to a new target over 0.05 s. JUCE's oscillator
// calls its generator through a std::function for every sample; here the table
// is read inline.
template<typename T>
class TableOscillator
{
public:
    // Builds the table of `function` (allocates; not on the audio thread).
    void initialise(const std::function<T(T)>& function, size_t numTablePoints)
    {
        table = std::make_unique<juce::dsp::LookupTableTransform<T>>(function, -juce::MathConstants<T>::pi,
                                                                     juce::MathConstants<T>::pi, numTablePoints);
    }

    bool isInitialised() const noexcept { return table != nullptr; }

    // Phase 0; the frequency stands at its target.
    void prepare(const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = static_cast<T>(spec.sampleRate);
        reset();
    }

    void reset() noexcept
    {
        phase.reset();
        if (sampleRate > 0)
            frequency.reset(sampleRate, 0.05);
    }

    // Glides to the new frequency over 0.05 s, or jumps there when forced.
    void setFrequency(T hz, bool force = false) noexcept
    {
        if (force)
            frequency.setCurrentAndTargetValue(hz);
        else
            frequency.setTargetValue(hz);
    }

    // Adds the next numSamples values to `destination` (as JUCE's oscillator
    // does with the block of a replacing context). Needs initialise().
    void addTo(T* destination, size_t numSamples) noexcept
    {
        jassert(table != nullptr);
        const auto& generator = *table;
        const auto baseIncrement = juce::MathConstants<T>::twoPi / sampleRate;

        if (frequency.isSmoothing())
        {
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto at = phase.advance(baseIncrement * frequency.getNextValue()) - juce::MathConstants<T>::pi;
                destination[i] += generator(at);
            }
            return;
        }

        const auto increment = baseIncrement * frequency.getNextValue();
        auto p = phase;
        for (size_t i = 0; i < numSamples; ++i)
            destination[i] += generator(p.advance(increment) - juce::MathConstants<T>::pi);
        phase = p;
    }

    // Moves on by numSamples exactly as addTo() would, without reading the
    // table.
    void skip(size_t numSamples) noexcept
    {
        const auto baseIncrement = juce::MathConstants<T>::twoPi / sampleRate;

        if (frequency.isSmoothing())
        {
            for (size_t i = 0; i < numSamples; ++i)
                phase.advance(baseIncrement * frequency.getNextValue());
            return;
        }

        const auto increment = baseIncrement * frequency.getNextValue();
        for (size_t i = 0; i < numSamples; ++i)
            phase.advance(increment);
    }

private:
    std::unique_ptr<juce::dsp::LookupTableTransform<T>> table;
    juce::dsp::Phase<T> phase;
    juce::SmoothedValue<T> frequency{static_cast<T>(440.0)};
    T sampleRate = static_cast<T>(48000.0);
};
} // namespace dsp
} // namespace afw
