#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

// Tone tilt of the main tab: a bipolar color value raises a high shelf when turned
// up and a low shelf when turned down, both at 632 Hz, by up to 9 dB at the ends.
// The boost is scaled by the global mix, so a mix of 0 leaves the sound flat. The
// shelves only ever boost; a flat shelf passes its input unchanged.
//
// A new value glides each shelf's gain in decibels over 20 ms, as the equaliser's
// gains do, so a preset load or an automation jump neither clicks nor bursts;
// automation that moves every block follows as one smooth glide.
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

    // Clears the filter states and lets both shelves jump to their gains for the rate.
    void prepare(double sampleRate) noexcept;

    // In place, two channels.
    void process(juce::dsp::AudioBlock<double>& block) noexcept;

    // The gains the shelves rest at once a glide has ended.
    double getLowShelfGainDb() const noexcept { return lowShelf.getGain(); }
    double getHighShelfGainDb() const noexcept { return highShelf.getGain(); }

private:
    // One cookbook shelf run on two channels as a trapezoidal state-variable
    // section. Its states are the integrators' own and keep their meaning while
    // the gain moves, so the gain can glide from sample to sample without the
    // section ringing up; at rest it has the cookbook biquad's response. A shelf
    // at rest at 0 dB passes the block and clears its state.
    class Shelf
    {
    public:
        enum class Side
        {
            low,
            high
        };

        explicit Shelf(Side side) noexcept;

        // Glides to the gain; before anything was heard since prepare(), jumps there.
        void setGain(double dB) noexcept;
        void prepare(double sampleRate) noexcept;
        void process(juce::dsp::AudioBlock<double>& block) noexcept;
        double getGain() const noexcept { return decibels.getTargetValue(); }

    private:
        // The section for one gain: y = x mix + bandPass mix + lowPass mix.
        struct Section
        {
            double g = 0.0;
            double h = 1.0;
            double inputMix = 1.0;
            double bandPassMix = 0.0;
            double lowPassMix = 0.0;
        };

        Section designFor(double dB) const noexcept;
        // Runs the block, or while gliding its samples up to the glide's arrival; answers how many.
        template<bool gliding>
        size_t run(juce::dsp::AudioBlock<double>& block) noexcept;
        // At rest at 0 dB: the input itself, but for numbers too small to be
        // normal, which become 0 as the running section's outputs do.
        void passFlat(juce::dsp::AudioBlock<double>& block) noexcept;

        Side side;
        // tan(w0 / 2) of the cookbook design and its damping, 1 / Q.
        double prewarpedFrequency = 0.0;
        double damping = 0.0;
        juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> decibels;
        bool heardSincePrepare = false;
        std::array<std::array<double, 2>, 2> states{};
    };

    void redesign() noexcept;

    double color = 0.0;
    double mix = 0.0;
    Shelf lowShelf{Shelf::Side::low};
    Shelf highShelf{Shelf::Side::high};
};
