#pragma once

#include "dsp/ProcessWithSidechain.h"
#include "dsp/afw/Vibrato.h"

#include <array>

// The longest delay and the base LFO rate of each of the three vibratos.
struct TriVibratoParameters
{
    std::array<float, 3> delaysMs;
    std::array<float, 3> ratesHz;

    // The longest delay through the three vibratos in series.
    double longestDelaySeconds() const noexcept
    {
        return 0.001 * (static_cast<double>(delaysMs[0]) + delaysMs[1] + delaysMs[2]);
    }
};

// Uneven tape speed: three vibratos in series, each with its own longest delay
// and LFO rate, so that the three sinusoidal pitch swings add up to a wobble
// that does not repeat for a long time. The amount (times the global mix)
// becomes the depth of all three.
//
// While the module rests its LFOs restart at phase 0 and its delay lines are
// emptied, so switching it back on never replays audio from before the rest.
class TriVibrato : public ProcessWithSidechain
{
public:
    explicit TriVibrato(const TriVibratoParameters& parameters);

    // Runs each LFO at its base rate times rateFactor (the tape speed, 1/4 to 4).
    // The phases are kept, so a new speed bends the wobble without a jump.
    void setLfoRateScale(double rateFactor);

    static constexpr int numVibratos = 3;

    // Base LFO rate of vibrato `index`, in Hz.
    double getLfoRate(int index) const { return lfoRates[static_cast<size_t>(index)]; }

    const afw::dsp::Vibrato<double>& getVibrato(int index) const { return vibratos[static_cast<size_t>(index)]; }

private:
    void processInternal(juce::dsp::AudioBlock<double> block) override;
    void processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                      juce::dsp::AudioBlock<const float> amountBlock) override;
    void reset() override;
    void setMixInternal(float, float) override {}
    void prepareInternal(const juce::dsp::ProcessSpec& spec) override;

    std::array<afw::dsp::Vibrato<double>, numVibratos> vibratos;
    std::array<double, numVibratos> lfoRates;
    bool delayLinesHoldAudio = false;
};
