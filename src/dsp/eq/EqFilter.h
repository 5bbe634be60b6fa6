#pragma once

#include "parameters/NodeGraphDescriptor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <type_traits>
#include <vector>

namespace quorin::node_graph
{
// One second-order section as a state-variable filter on trapezoidal
// integrators, with its outputs mixed into the node's response:
//   v1 = a1 ic1 + a2 (x - ic2);  v2 = ic2 + a2 ic1 + a3 (x - ic2)
//   ic1 <- 2 v1 - ic1;  ic2 <- 2 v2 - ic2;  y = m0 x + m1 v1 + m2 v2
// Its states are the integrators' own, so the coefficients may move from one
// sample to the next, as in a glide, without the state meaning something else
// under the new ones and ringing out louder than either design. At rest it
// has the same response as the cookbook biquad. The defaults are the identity.
struct SvfCoefficients
{
    double a1 = 1.0;
    double a2 = 0.0;
    double a3 = 0.0;
    double m0 = 1.0;
    double m1 = 0.0;
    double m2 = 0.0;
};

// A normalised biquad (a0 = 1) in transposed direct form II:
//   y = b0 x + s1;  s1 = b1 x - a1 y + s2;  s2 = b2 x - a2 y
// A fresh filter runs its start-up glide in this form, as it always has, so
// that a new instance starts exactly as before; everything else runs in
// sections. The defaults are the identity.
struct DirectFormCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Designs the section of an equaliser node into `out` without allocating:
// Butterworth low- and high-pass (the quality is not used) and the cookbook
// shelves and peak for a linear gain factor, each the bilinear transform
// prewarped at the node frequency. The gain factor is floored at -300 dB, so a
// factor of 0 still gives finite coefficients; shelves and peaks use at least
// 2 Hz. Frequencies are kept below the Nyquist frequency, where the designs
// would turn unstable. A type that is no filter, or a frequency or quality that
// is not positive, designs nothing and leaves `out` as it was. Returns whether
// it designed.
bool designNodeFilter(sFilterTypesEnum type, double sampleRate, double frequency, double quality, double gainFactor,
                      SvfCoefficients& out) noexcept;

// One sample through a section; `ic1` and `ic2` are its integrator states.
inline double svfStep(const SvfCoefficients& c, double x, double& ic1, double& ic2) noexcept
{
    const auto v3 = x - ic2;
    const auto v1 = c.a1 * ic1 + c.a2 * v3;
    const auto v2 = ic2 + c.a2 * ic1 + c.a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    return c.m0 * x + c.m1 * v1 + c.m2 * v2;
}

// A node's design and state frozen where they stood: the outgoing side of a
// chain crossfade.
struct FrozenEqNode
{
    static constexpr size_t maximumChannels = 4;

    SvfCoefficients design;
    // The share of the design against the dry input: 0 for a node that is off.
    double wet = 0.0;
    double state[maximumChannels][2]{};

    // Filters the block in place; channels past the kept ones pass unchanged.
    void process(const juce::dsp::AudioBlock<double>& block) noexcept;
};

// One equaliser node as a multichannel second-order section whose changes
// glide over 20 ms: the frequency in octaves, the quality linearly and the
// gain in decibels, so that two filters gliding to opposite gains multiply to
// a flat response at every moment. No change switches a running design:
// - A shelf or peak switched off fades to transparency at 0 dB; switched on,
//   it takes its settings from silence and fades them in.
// - A change between shelf and peak types runs both fades at once, the old
//   design in series in front of the new one, so that the new cut or boost is
//   on its way while the old one leaves, in this node and in another node
//   that takes over its part.
// - A change of type to or from a low- or high-pass, or a low- or high-pass
//   switched on or off, cannot go through the dry input node by node, which
//   may be far louder than either setting: the node takes its new design (or
//   its dry input) at once, from silence, and its bank crossfades around it
//   from a frozen copy of the whole chain (EqChainCrossfade).
// While anything moves the filter is designed for every sample; at rest once
// per block. All coefficient storage is made by prepare(), so the audio thread
// never allocates.
//
// Two waits keep the two equaliser banks aligned across the delays between
// them: a rise of the gain waits `raiseDelay` samples before it starts, and a
// shelf or peak fading in a boost after a fade-out waits `fadeInDelay`
// samples, while a cut fades in at once. A wait only ever holds
// the old settings a little longer, so nothing louder than either setting is
// heard while the audio from before the change passes.
//
// The bool parameter only tells the two equaliser banks' filters apart; both
// behave identically.
template<typename SampleType, bool inverseBank>
class EqFilter
{
public:
    static_assert(std::is_same_v<SampleType, double>, "the equaliser filters run in double precision");

    // Channels the filter keeps state for; further channels pass unchanged.
    static constexpr size_t maximumChannels = FrozenEqNode::maximumChannels;

    // Sizes the per-sample slots for the maximum block size, lets every value
    // jump to its target and clears the state.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // New node values: frequency in Hz, quality, linear gain factor, type, and
    // bypass. Values equal to the present ones leave a running glide alone.
    void setParameters(float newFrequency, float newQuality, float newGain, sFilterTypesEnum newType, bool bypass);

    // Whether these values would switch the node to or from a low- or
    // high-pass, or switch a low- or high-pass on or off, at once: the change
    // its bank must crossfade around.
    bool switchesPassShape(sFilterTypesEnum newType, bool bypass) const noexcept;

    // The design and state as they stand, for a chain crossfade.
    FrozenEqNode freeze() const noexcept;

    // The waits, in samples, for changes that start from now on.
    void setDelays(int raiseDelaySamples, int fadeInDelaySamples) noexcept;

    // Filters the block in place. A transparent shelf or peak (gain factor at
    // rest at exactly 1) clears its state and leaves the block untouched, as
    // does a filter at rest switched off.
    void process(const juce::dsp::ProcessContextReplacing<SampleType>& context) noexcept;

    // Clears the filter state, so that the node starts again from silence.
    void reset() noexcept;

    // Whether anything still moves: a glide, a fade or a wait.
    bool isGliding() const noexcept;

    sFilterTypesEnum getType() const noexcept { return running.type; }
    bool isOn() const noexcept { return running.active; }

private:
    struct Settings
    {
        double frequency = 0.0;
        double quality = 0.0;
        double gainFactor = 0.0;
        sFilterTypesEnum type = static_cast<sFilterTypesEnum>(0);
        bool active = false;

        bool operator==(const Settings& other) const noexcept;
    };

    enum class Phase
    {
        steady,
        fadingOut,
        fadingIn
    };

    using Glide = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    bool isTransparentAtRest() const noexcept;
    bool switchesPassShape(const Settings& next) const noexcept;
    bool tradesShelfOrPeak(const Settings& next) const noexcept;
    void startOutgoing() noexcept;
    void advanceOutgoing(size_t sample) noexcept;
    bool raisesGain(double targetDecibels) const noexcept;
    void retarget() noexcept;
    void glideTo(const Settings& target) noexcept;
    void startFadeOut() noexcept;
    void startFadeIn(int wait) noexcept;
    void finishPhase() noexcept;
    void jumpToRequested() noexcept;
    void advance() noexcept;
    template<typename Coefficients>
    void designCurrent(Coefficients& out, double& wet) const noexcept;
    void leaveDirectForm() noexcept;
    void leaveStartupLaw() noexcept;
    void update(size_t numSamples) noexcept;
    void filter(const juce::dsp::AudioBlock<SampleType>& block, bool perSample) noexcept;

    double sampleRate = -1.0;
    int glideSteps = 0;
    int raiseDelay = 0;
    int fadeInDelay = 0;

    Settings requested;
    Settings running;
    Phase phase = Phase::steady;
    int waitSamples = 0;
    bool clearRequested = false;

    // The frequency's natural logarithm and the gain in dB; only the first
    // glide after construction, from all zeros to the first values, runs in Hz
    // and in a linear factor (`startupLaw`), as a fresh instance always has.
    Glide logFrequency;
    Glide quality;
    Glide decibels;
    Glide wet;
    bool constructed = true;
    bool startupLaw = false;

    // A shelf or peak leaving the node: frozen but for its gain, which glides to
    // 0 dB (after a wait, if that is a rise) in series in front of the new design.
    struct Outgoing
    {
        bool active = false;
        // Changes asked for meanwhile wait for the next block.
        bool changesWaiting = false;
        sFilterTypesEnum type = static_cast<sFilterTypesEnum>(0);
        double frequency = 0.0;
        double quality = 0.0;
        Glide decibels;
        int waitSamples = 0;
        bool heardInBlock = false;
        double state[maximumChannels][2]{};
    } outgoing;

    std::vector<SvfCoefficients> outgoingCoefficients;
    std::vector<unsigned char> outgoingClears;

    // The start-up glide's designs, and whether the state is still in their form.
    std::vector<DirectFormCoefficients> startupCoefficients;
    bool directFormState = false;

    std::vector<SvfCoefficients> coefficients;
    std::vector<double> wets;
    std::vector<unsigned char> clearsState;
    double state[maximumChannels][2]{};
};

extern template class EqFilter<double, false>;
extern template class EqFilter<double, true>;

// A bank's solo filter: while the solo switch is on it lets only the region
// of the selected node through. A low-pass (low-pass and low-shelf nodes), a
// high-pass (high-shelf and high-pass nodes) or, for a peak, a band of 1/Q
// octaves around the node frequency (a low-pass above it, a high-pass below).
// Designs are copied into coefficient objects made at construction, so
// designing never allocates.
class EqSoloFilter
{
public:
    EqSoloFilter() = default;

    // Keeps the sample rate for the designs and prepares one filter per
    // channel, with cleared state.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Designs the pair for a node (type index 0..4, frequency in Hz, quality);
    // the filters keep their state. Another type index designs nothing.
    void design(int typeIndex, float frequency, float quality);

    // Runs the designed stages over the block in place.
    void process(const juce::dsp::ProcessContextReplacing<double>& context) noexcept;

    // 1 for a low- or high-pass, 2 for a peak's band.
    int getNumStages() const noexcept { return soloStages; }

private:
    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<double>, juce::dsp::IIR::Coefficients<double>>;

    std::array<Stage, 2> soloFilters;
    int soloStages = 1;
    juce::dsp::ProcessSpec soloSpec{};
};
} // namespace quorin::node_graph
