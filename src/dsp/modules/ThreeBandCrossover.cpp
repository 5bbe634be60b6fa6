/*
 * Splits each channel of a block into low, mid and high bands through two Butterworth sections,
 * one at each corner. prepare() sizes one state per channel and designs both sections, and must
 * run before split(); reset() zeroes the states. split() hands channels in pairs to
 * splitTwoChannels(), where two samples travel as the lanes of one vector value, and hands a last
 * odd channel to splitOneChannel(). Both copy the states into locals for the block and store them
 * back at its end. Each sample takes the same route: low part and rest at the low corner, then mid
 * and high from the rest, then the low part through the upper corner's all-pass.
 */
#include "dsp/modules/ThreeBandCrossover.h"

#include "dsp/NyquistLimit.h"

namespace quorin
{
void ThreeBandCrossover::prepare(const juce::dsp::ProcessSpec& spec)
{
    // One state per channel; split() leaves any input channels beyond this count unprocessed.
    states.resize(spec.numChannels);
    lowMid = Section::at(limitBelowNyquist(lowMidFrequency, spec.sampleRate), spec.sampleRate);
    midHigh = Section::at(limitBelowNyquist(midHighFrequency, spec.sampleRate), spec.sampleRate);
    // The states start from zero under the new coefficients.
    reset();
}

void ThreeBandCrossover::reset() noexcept
{
    std::fill(states.begin(), states.end(), ChannelState{});
}

// Two sections in series give the low output; the high output is the input's
// all-pass minus it.
template<typename Coefficients, typename Value>
void ThreeBandCrossover::splitSample(const Coefficients& c, std::array<Value, 4>& s, Value x, Value& low,
                                     Value& high) noexcept
{
    const auto first = c.step(s[0], s[1], x);
    // The first section's low-pass, fed through an identical second section, gives the
    // fourth-order low-pass. States 0–1 belong to the first section and 2–3 to the second.
    const auto second = c.step(s[2], s[3], first.lowPass);

    low = second.lowPass;
    // LP − R2·BP + HP of the first section is that section's all-pass.
    high = first.lowPass - c.R2 * first.bandPass + first.highPass - second.lowPass;
}

template<typename Coefficients, typename Value>
Value ThreeBandCrossover::allPassSample(const Coefficients& c, std::array<Value, 2>& s, Value x) noexcept
{
    const auto y = c.step(s[0], s[1], x);
    // This is the same all-pass combination that splitSample() forms, taken here from a single
    // section.
    return y.lowPass - c.R2 * y.bandPass + y.highPass;
}

void ThreeBandCrossover::snapToZero() noexcept
{
    for (auto& state : states)
        snapToZero(state);
}

void ThreeBandCrossover::snapToZero(ChannelState& state) noexcept
{
    for (auto* values : {state.lowMidSplit.data(), state.midHighSplit.data()})
        for (int v = 0; v < 4; ++v)
            juce::dsp::util::snapToZero(values[v]);
    for (auto& value : state.lowBandPhaseAlign)
        juce::dsp::util::snapToZero(value);
}

void ThreeBandCrossover::split(juce::dsp::AudioBlock<const double> input, juce::dsp::AudioBlock<double> low,
                               juce::dsp::AudioBlock<double> mid, juce::dsp::AudioBlock<double> high) noexcept
{
    const Bands bands{input, low, mid, high};
    const auto channels = std::min(input.getNumChannels(), states.size());
    size_t channel = 0;
    // With three channels, for instance, 0 and 1 run as a pair and 2 runs alone.
    for (; channel + 2 <= channels; channel += 2)
        splitTwoChannels(bands, channel);
    if (channel < channels)
        splitOneChannel(bands, channel);
}

void ThreeBandCrossover::splitTwoChannels(const Bands& bands, size_t first) noexcept
{
    using afw::dsp::DoublePair;
    using afw::dsp::pairOf;

    auto& one = states[first];
    auto& two = states[first + 1];
    const auto pairsOf = [](const auto& a, const auto& b)
    {
        // One pair per state value: four for a split section, two for the alignment.
        std::array<DoublePair, std::tuple_size_v<std::decay_t<decltype(a)>>> pairs{};
        for (size_t v = 0; v < pairs.size(); ++v)
            pairs[v] = pairOf(a[v], b[v]);
        return pairs;
    };
    auto lowMidState = pairsOf(one.lowMidSplit, two.lowMidSplit);
    auto midHighState = pairsOf(one.midHighSplit, two.midHighSplit);
    auto alignState = pairsOf(one.lowBandPhaseAlign, two.lowBandPhaseAlign);

    const auto* x0 = bands.input.getChannelPointer(first);
    const auto* x1 = bands.input.getChannelPointer(first + 1);
    auto* low0 = bands.low.getChannelPointer(first);
    auto* low1 = bands.low.getChannelPointer(first + 1);
    auto* mid0 = bands.mid.getChannelPointer(first);
    auto* mid1 = bands.mid.getChannelPointer(first + 1);
    auto* high0 = bands.high.getChannelPointer(first);
    auto* high1 = bands.high.getChannelPointer(first + 1);

    // The same coefficients are broadcast into both lanes.
    const auto lowMidPair = lowMid.inBothLanes();
    const auto midHighPair = midHigh.inBothLanes();
    for (size_t i = 0; i < bands.input.getNumSamples(); ++i)
    {
        DoublePair lowPart{}, rest{}, midPart{}, highPart{};
        splitSample(lowMidPair, lowMidState, pairOf(x0[i], x1[i]), lowPart, rest);
        splitSample(midHighPair, midHighState, rest, midPart, highPart);
        const auto lowBand = allPassSample(midHighPair, alignState, lowPart);
        low0[i] = lowBand[0];
        low1[i] = lowBand[1];
        mid0[i] = midPart[0];
        mid1[i] = midPart[1];
        high0[i] = highPart[0];
        high1[i] = highPart[1];
    }

    // The lanes are unpacked back into each channel's state, so the next block continues where
    // this one ended.
    for (int lane = 0; lane < 2; ++lane)
    {
        auto& state = lane == 0 ? one : two;
        for (size_t v = 0; v < 4; ++v)
        {
            state.lowMidSplit[v] = lowMidState[v][lane];
            state.midHighSplit[v] = midHighState[v][lane];
        }
        for (size_t v = 0; v < 2; ++v)
            state.lowBandPhaseAlign[v] = alignState[v][lane];
    }
}

void ThreeBandCrossover::splitOneChannel(const Bands& bands, size_t channel) noexcept
{
    // A local copy is used for the block and stored back after the loop.
    auto state = states[channel];
    const auto* x = bands.input.getChannelPointer(channel);
    auto* lowOut = bands.low.getChannelPointer(channel);
    auto* midOut = bands.mid.getChannelPointer(channel);
    auto* highOut = bands.high.getChannelPointer(channel);

    for (size_t i = 0; i < bands.input.getNumSamples(); ++i)
    {
        double lowPart = 0.0;
        double rest = 0.0;
        splitSample(lowMid, state.lowMidSplit, x[i], lowPart, rest);
        splitSample(midHigh, state.midHighSplit, rest, midOut[i], highOut[i]);
        lowOut[i] = allPassSample(midHigh, state.lowBandPhaseAlign, lowPart);
    }

    states[channel] = state;
}
} // namespace quorin
