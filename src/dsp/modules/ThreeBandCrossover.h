#pragma once

#include <juce_dsp/juce_dsp.h>

namespace quorin
{
// Splits a signal into three bands with fourth-order Linkwitz-Riley filters
// whose sum has the input's magnitude at every frequency (an all-pass of the
// input). The 200 Hz split gives the low band and the rest; the rest is split
// again at 10 kHz. The low band then passes the 10 kHz pair's all-pass, so that
// it meets the two upper bands in phase: low + mid + high = AP10k(AP200(x)).
class ThreeBandCrossover
{
public:
    static constexpr double lowMidFrequency = 200.0;
    static constexpr double midHighFrequency = 10000.0;

    ThreeBandCrossover();

    // Prepares the filters (empty) and sets their corners, kept below Nyquist.
    void prepare(const juce::dsp::ProcessSpec& spec);

    void reset() noexcept;

    // Splits every channel of input into the same channels of the three bands,
    // which must hold at least as many channels and samples.
    void split(juce::dsp::AudioBlock<const double> input, juce::dsp::AudioBlock<double> low,
               juce::dsp::AudioBlock<double> mid, juce::dsp::AudioBlock<double> high) noexcept;

private:
    juce::dsp::LinkwitzRileyFilter<double> lowMidSplit;
    juce::dsp::LinkwitzRileyFilter<double> midHighSplit;
    juce::dsp::LinkwitzRileyFilter<double> lowBandPhaseAlign;
};
} // namespace quorin
