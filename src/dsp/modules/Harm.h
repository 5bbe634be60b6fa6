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
