#pragma once

#include "dsp/audiodev/FilterIIR.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// Tone tilt of the main tab: a bipolar color value raises a high shelf when turned
// up and a low shelf when turned down, both at 632 Hz, by up to 9 dB at the ends.
// The boost is scaled by the global mix, so a mix of 0 leaves the sound flat. The
// shelves only ever boost; a flat shelf passes its input unchanged.
//
// New values take effect from the next block without a glide: the coefficients
// jump and the filter states carry on.
class Color
{
public:
    static constexpr double shelfFrequency = 632.0;
    static constexpr double shelfQuality = 1.0;
    static constexpr double maximumBoostDb = 9.0;

    Color();

    // color -1..1
    void setColor(double newColor) noexcept;
    // global mix 0..1
    void setMix(double newMix) noexcept;

    // Clears the filter states and designs both shelves for the rate.
    void prepare(double sampleRate) noexcept;

    // In place, two channels.
    void process(juce::dsp::AudioBlock<double>& block) noexcept;

    double getLowShelfGainDb() const noexcept { return lowShelf.getGain(); }
    double getHighShelfGainDb() const noexcept { return highShelf.getGain(); }

private:
    // One shelf design run on two channels with their own state.
    class StereoShelf
    {
    public:
        explicit StereoShelf(AudioDev::FilterIIR::BiquadRBJ::Type type);

        void setGain(double dB) noexcept;
        void prepare(double sampleRate) noexcept;
        void process(juce::dsp::AudioBlock<double>& block) noexcept;
        double getGain() const noexcept { return channels[0].getGain(); }

    private:
        std::array<AudioDev::FilterIIR::BiquadRBJ, 2> channels;
    };

    void redesign() noexcept;

    double color = 0.0;
    double mix = 0.0;
    StereoShelf lowShelf{AudioDev::FilterIIR::BiquadRBJ::lowShelf};
    StereoShelf highShelf{AudioDev::FilterIIR::BiquadRBJ::highShelf};
};
