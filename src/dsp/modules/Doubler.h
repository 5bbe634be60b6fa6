#pragma once

#include "dsp/SimpleDryWet.h"
#include "dsp/afw/LinearDelayLine.h"
#include "dsp/afw/MultiLfo.h"
#include "dsp/origins/OriginLine.h"

#include <juce_dsp/juce_dsp.h>

#include <cstddef>

namespace quorin
{
// One stereo modulated delay, fully wet. Each channel's delay swings between 0
// and its maximum with a unipolar sine LFO; the left maximum is 1.5 ms shorter
// than the right, and the right channel's LFO can run ahead by a phase offset.
// A depth of 0..1, ramped over 0.2 s, scales the swing.
template<typename SampleType>
class DoublerVibrato
{
public:
    explicit DoublerVibrato(double delayMilliseconds);

    // Rebuilds the delay line for the new rate (silent) and lets the depth jump
    // to its target.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // In place on a block of exactly two channels, and its origins with it.
    void process(const juce::dsp::ProcessContextReplacing<SampleType>& context, SampleOrigins* origins) noexcept;

    // Target of the modulation depth, 0 or 1; ramps there over 0.2 s.
    void setDepthTarget(SampleType target) noexcept;

    // Needs a prepared voice; the phase offset is in whole cycles.
    void setRightChannelPhaseOffset(SampleType cycles) { lfo.setChannelAdditionalPhase(cycles); }
    void setLfoRate(SampleType hz) noexcept { lfo.setRate(hz); }

    // True when the depth has settled at 0: the voice would only pass its input.
    bool isResting() const noexcept;

    std::size_t getLeftDelaySamples() const noexcept { return leftDelaySamples; }
    std::size_t getRightDelaySamples() const noexcept { return rightDelaySamples; }

private:
    double sampleRate = -1.0;
    double delayMs;
    std::size_t leftDelaySamples = 0;
    std::size_t rightDelaySamples = 0;
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> depth{SampleType(0)};
    afw::dsp::LinearDelayLine<SampleType> delayLine;
    OriginLine originLine;
    afw::dsp::MultiLfo<SampleType> lfo;
};

// The Doubler: sums the stereo input to mono, delays the right channel 25 ms
// against the left, then runs both through two modulated delay voices. It has no
// amount: its switch fades the doubled signal in or out over 0.2 s while the
// voices' modulation depth grows or shrinks with it. While it rests, the 25 ms
// offset delay keeps taking in the mono sum, so that a fade in starts from the
// real delayed signal. The voices need no such care: they start from no
// modulation, and their delays grow far slower than new samples arrive, so
// only the first sample after a switch on reads anything they held before:
// under 4 % of one sample, while the doubled sound's share is the first step
// of its fade.
class DoublerProcessor
{
public:
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Called once per block before process(): the switch as it stands.
    void setEnabled(bool shouldBeOn) noexcept;

    // In place on a two-channel block, and the block's origins with it; any
    // other block passes untouched. Once the switch is off and its fades have
    // ended the block is left bit-identical.
    void process(juce::dsp::AudioBlock<double>& block, SampleOrigins* origins = nullptr) noexcept;

    // True when everything has faded out and a block would pass untouched.
    bool isIdle() const noexcept;

    static constexpr double offsetSeconds = 0.025;
    static constexpr float fadeSeconds = 0.2f;
    static constexpr double voice1DelayMs = 7.3;
    static constexpr double voice2DelayMs = 4.2;
    // The longest delay any sample takes through the Doubler: the offset and
    // both voices at the tops of their swings.
    static constexpr double longestDelaySeconds = offsetSeconds + 0.001 * (voice1DelayMs + voice2DelayMs);

private:
    void processRun(juce::dsp::AudioBlock<double>& block, SampleOrigins* origins) noexcept;
    // While faded out: the block's mono sum and its origins go into the offset delay, unread.
    void keepOffsetDelayFed(const juce::dsp::AudioBlock<double>& block, const SampleOrigins& origins) noexcept;

    SimpleDryWet<double> dryWet;
    // Sized in prepare() for the offset at the prepared rate.
    afw::dsp::LinearDelayLine<double> offsetDelay;
    OriginLine offsetOrigins;
    double offsetDelaySamples = 0.0;
    DoublerVibrato<double> voice1{voice1DelayMs};
    DoublerVibrato<double> voice2{voice2DelayMs};
    double voice1Rate = 0.32;
    double voice2Rate = 0.73;
};

extern template class DoublerVibrato<double>;
} // namespace quorin
