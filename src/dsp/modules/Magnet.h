#pragma once

#include "dsp/SimpleDryWet.h"
#include "dsp/afw/LinearSmoothedBuffer.h"
#include "dsp/afw/SampleGrid.h"
#include "dsp/modules/BandLimit.h"
#include "dsp/modules/Bitcrusher.h"
#include "dsp/modules/ThreeBandCrossover.h"
#include "dsp/modules/Warp.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace quorin
{
// The Magnet module: the sound of a worn magnetic head, driven by one amount
// a (0..1). It limits the band (20 Hz..20 kHz sliding to 90 Hz..16 kHz over the
// first 40 % of the amount), narrows the stereo image (side x (1 - a/2)), then
// splits the signal at 200 Hz and 10 kHz and treats each band on its own: the
// low band through a bit crusher at -3a dB, the mid band through the warp
// shaper at -a dB, the high band through a second crusher at 0 to -12 dB. The
// bands' sum replaces the input entirely whenever the amount is above 0; a
// 50 ms fade only takes the module in and out. With the amount at rest at 0 a
// block passes bit-identical and the filters stay empty.
class MagnetProcessor
{
public:
    // Everything the amount decides, in the units the stages take.
    struct Settings
    {
        float lowPassHz;
        float highPassHz;
        double reducePercent; // crusher reduction, 0..30
        double releaseMs;     // crusher follower release
        double lowGainDb;
        double midGainDb;
        double highGainDb;
        double warpMix;  // warp share before smoothing, 0..0.4
        double sideGain; // scale of the side signal, 1..0.5
    };

    static Settings settingsFor(float amount);

    // Sizes every buffer and filter for the given rate and block size (two channels) and empties the
    // filters and the crushers' and the warp's followers; the module then rests until an amount above
    // 0 arrives.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Before process(), whenever it may have changed: the amount, already
    // scaled by the on switch and the global mix. It glides over 20 ms from the
    // next sample processed; above 0 the module fades in over 50 ms, at 0 it
    // fades out.
    void setAmount(float amount) noexcept;

    // One two-channel block in place, at most the prepared size.
    void process(juce::dsp::AudioBlock<double> block) noexcept;

    // Empties the band-limit and crossover filters; ramps, smoothers, followers
    // and gains keep their values.
    void reset() noexcept;

    // The amount as far as the settings have taken its glide.
    float getAmount() const noexcept { return wetAmount.getCurrentValue(); }

    // The settings derived last: while the amount glides they follow it every
    // settingsStepSamples samples, counted from the sample the glide began
    // at, whatever the blocks; at its end they are those of the new amount.
    const Settings& getSettings() const noexcept { return applied; }

    static constexpr int settingsStepSamples = 32;

    // True when the module has faded out completely and passes blocks untouched.
    bool isResting() const noexcept;

private:
    enum Band
    {
        low = 0,
        mid = 1,
        high = 2
    };

    // The settings at a step of the glide: the amount one sample in, as the
    // first sample of the step hears it; the glide then moves on by the whole
    // step at once, so that it takes the same steps whatever the blocks.
    void takeSettingsStep() noexcept;
    // A run of samples over which the settings and the fade's direction hold.
    void processRun(juce::dsp::AudioBlock<double> run) noexcept;
    // The low band through its crusher, the mid band through the warp and the high band through its crusher.
    void shapeBands(juce::dsp::AudioBlock<double>& lowBand, juce::dsp::AudioBlock<double>& midBand,
                    juce::dsp::AudioBlock<double>& highBand) noexcept;
    // Drops the filter and follower states that have died away.
    void snapToZero() noexcept;
    void applySettings(const Settings& settings);
    void narrowStereo(juce::dsp::AudioBlock<double> block) noexcept;
    // Whether none of the band gains is gliding: each then scales its band by one value.
    bool bandGainsRest() const noexcept;
    // With the band gains at rest: the bands, each scaled by its gain, summed into `run` in one pass.
    void sumBandsAtRestingGains(juce::dsp::AudioBlock<double>& run, const juce::dsp::AudioBlock<double>& lowBand,
                                const juce::dsp::AudioBlock<double>& midBand,
                                const juce::dsp::AudioBlock<double>& highBand) const noexcept;
    juce::dsp::AudioBlock<double> bandBlock(Band band, size_t numSamples) noexcept;

    SimpleDryWet<double> dryWet; // its mix ramp is the module's fade in and out
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetAmount;
    // Whether the settings still have to reach the amount's target, and the
    // samples until their next step.
    bool settingsFollowAmount = false;
    int samplesToSettingsStep = 0;
    afw::dsp::SampleGrid decayedStateGrid{afw::dsp::SampleGrid::decayedStateSpacing};
    double sampleRate = -1.0;
    Warp warp;
    Bitcrusher lowCrusher;
    Bitcrusher highCrusher;
    std::array<juce::dsp::Gain<double>, 3> bandGains;
    std::array<juce::AudioBuffer<double>, 3> bands;
    BandLimit bandLimit;
    ThreeBandCrossover crossover;
    afw::dsp::LinearSmoothedBuffer<double> widthRamp; // gain of the side signal
    Settings applied = settingsFor(0.0f);
};
} // namespace quorin
