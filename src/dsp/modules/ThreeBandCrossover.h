#pragma once

#include "dsp/afw/LanePair.h"
#include "dsp/afw/TptSection.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace quorin
{
// Splits a signal into three bands with fourth-order Linkwitz-Riley filters
// whose sum has the input's magnitude at every frequency (an all-pass of the
// input). The 200 Hz split gives the low band and the rest; the rest is split
// again at 10 kHz. The low band then passes the 10 kHz pair's all-pass, so that
// it meets the two upper bands in phase: low + mid + high = AP10k(AP200(x)).
//
// The sections are those of juce::dsp::LinkwitzRileyFilter, computed the same
// way to the bit; they run over a whole block with their states held in
// registers instead of one call per filter and sample, two channels at a time
// as the lanes of vector operations. States that have died away are dropped
// when the owner says (snapToZero()).
class ThreeBandCrossover
{
public:
    static constexpr double lowMidFrequency = 200.0;
    static constexpr double midHighFrequency = 10000.0;

    // Prepares the filters (empty) and sets their corners, kept below Nyquist.
    void prepare(const juce::dsp::ProcessSpec& spec);

    void reset() noexcept;

    // Drops the states that have decayed below audibility before they turn
    // denormal.
    void snapToZero() noexcept;

    // Splits every channel of input into the same channels of the three bands,
    // which must hold at least as many channels and samples.
    void split(juce::dsp::AudioBlock<const double> input, juce::dsp::AudioBlock<double> low,
               juce::dsp::AudioBlock<double> mid, juce::dsp::AudioBlock<double> high) noexcept;

private:
    using Section = afw::dsp::ButterworthTptSection;

    // One channel's filter states.
    struct ChannelState
    {
        std::array<double, 4> lowMidSplit{};
        std::array<double, 4> midHighSplit{};
        std::array<double, 2> lowBandPhaseAlign{};
    };

    struct Bands
    {
        juce::dsp::AudioBlock<const double> input;
        juce::dsp::AudioBlock<double> low, mid, high;
    };

    // Channels `first` and `first` + 1 as the two lanes of one pair.
    void splitTwoChannels(const Bands& bands, size_t first) noexcept;
    void splitOneChannel(const Bands& bands, size_t channel) noexcept;

    // With the coefficients of a section (Section, or afw::dsp::TptSectionPair for pairs).
    template<typename Coefficients, typename Value>
    static void splitSample(const Coefficients& section, std::array<Value, 4>& state, Value x, Value& low,
                            Value& high) noexcept;
    template<typename Coefficients, typename Value>
    static Value allPassSample(const Coefficients& section, std::array<Value, 2>& state, Value x) noexcept;

    static void snapToZero(ChannelState& state) noexcept;

    Section lowMid;
    Section midHigh; // also the low band's phase alignment, at the same corner
    std::vector<ChannelState> states;
};
} // namespace quorin
