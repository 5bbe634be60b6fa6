#pragma once

#include "dsp/ProcessWithSidechain.h"

// Harmonic distortion by coarse quantisation: every sample is rounded to a grid
// of 1 / steps, steps = 2^(8 - 6 x amount) (256 at amount 0, 4 at amount 1, not
// rounded to a whole number). The modulated amount is also the wet share, so a
// higher amount makes the grid coarser and the quantised share larger at once.
class Harm : public ProcessWithSidechain
{
public:
    Harm();

    static double stepsForAmount(double amount) noexcept;

    // std::round (halves away from zero), the same number: x minus its
    // truncation is exact, and twice that, truncated, is -1, 0 or 1 just where
    // the truncation falls a step short. The library's round is a call of some
    // twenty instructions on processors without a rounding instruction; from
    // 2^52 on (and for infinities and NaN) it is used as it is.
    static double roundHalfAwayFromZero(double x) noexcept;

private:
    void processInternal(juce::dsp::AudioBlock<double> block) override;
    void processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                      juce::dsp::AudioBlock<const float> amountBlock) override;
    void reset() override {}
    void setMixInternal(float newAmount, float newGlobalMix) override;
    void prepareInternal(const juce::dsp::ProcessSpec& spec) override;

    juce::AudioBuffer<double> stepsBuffer;
    double steps = stepsForAmount(0.0);
};
