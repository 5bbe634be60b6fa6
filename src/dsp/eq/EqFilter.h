#pragma once

#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/FrozenEqNode.h"
#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/TracedGlide.h"
#include "parameters/NodeGraphDescriptor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace quorin::node_graph
{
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
// While anything moves the filter is designed for every sample, a slice of the
// block at a time; at rest once per block. Nothing allocates.
//
// The second bank undoes what this node did to each sample: course() tells it
// how the node treats the audio from the start of a block on, every glide,
// fade and trade included, for as long as nothing new is asked of it.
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

    // Takes the sample rate, lets every value jump to its target and clears the state.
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

    // New node values taken at once, with no glide of their own: for a node
    // whose bank crossfades its whole chain from a frozen copy, which already
    // carries the way from the old values. A new type, or a node switched on or
    // off, starts from silence; a shelf or peak still leaving is dropped, as the
    // frozen copy holds it.
    void jumpTo(float newFrequency, float newQuality, float newGain, sFilterTypesEnum newType, bool bypass) noexcept;

    // Filters the block in place. A transparent shelf or peak (gain factor at
    // rest at exactly 1) clears its state and leaves the block untouched, as
    // does a filter at rest switched off.
    void process(const juce::dsp::ProcessContextReplacing<SampleType>& context) noexcept;

    // process() in two steps, so that a bank can run its resting nodes
    // together: startBlock() takes what waits for a new block (and clears a
    // node that passes) and tells how the node treats the block; run() then
    // filters it so.
    enum class BlockRole
    {
        passes,
        rests,
        moves
    };
    BlockRole startBlock() noexcept;
    void run(const juce::dsp::AudioBlock<SampleType>& block, BlockRole role) noexcept;

    // run() of `count` nodes in series, each told BlockRole::rests by
    // startBlock(), node 0 first: a sample goes through every node before the
    // next sample, each node taking the steps it takes alone.
    static void runRestingInSeries(EqFilter* const* nodes, size_t count,
                                   const juce::dsp::AudioBlock<SampleType>& block) noexcept;

    // Clears the filter state, so that the node starts again from silence.
    void reset() noexcept;

    // Whether anything still moves: a glide or a fade.
    bool isGliding() const noexcept;

    // How the node treats the audio from the next sample on, until something
    // new is asked of it.
    NodeCourse course() const noexcept;

    // Whether anything new was asked of the node since the last call: a new
    // course starts.
    bool takeChange() noexcept;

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

    using Glide = TracedGlide;

    bool isTransparentAtRest() const noexcept;
    bool switchesPassShape(const Settings& next) const noexcept;
    bool tradesShelfOrPeak(const Settings& next) const noexcept;
    void startOutgoing() noexcept;
    void advanceOutgoing(size_t sample) noexcept;
    void retarget() noexcept;
    void glideTo(const Settings& target) noexcept;
    void startFadeOut() noexcept;
    void startFadeIn() noexcept;
    void finishPhase() noexcept;
    void jumpToRequested() noexcept;
    // Moves every glide on by a sample.
    void advance() noexcept;
    // e^logValue, kept for the last value: a glide of the gain alone designs
    // one frequency sample after sample.
    double frequencyOfLog(double logValue) const noexcept;
    // Designs for the node's sample rate; sections look their prewarping up in `prewarps`.
    bool designSection(sFilterTypesEnum type, double frequency, double q, double gainFactor,
                       SvfCoefficients& out) const noexcept;
    bool designSection(sFilterTypesEnum type, double frequency, double q, double gainFactor,
                       DirectFormCoefficients& out) const noexcept;
    // ... for a gain in dB on its way, as the second bank designs what it undoes (designGlidingSection).
    bool designGliding(sFilterTypesEnum type, double frequency, double q, double gainDecibels,
                       SvfCoefficients& out) const noexcept;
    bool designGliding(sFilterTypesEnum type, double frequency, double q, double gainDecibels,
                       DirectFormCoefficients& out) const noexcept;
    template<typename Coefficients>
    void designCurrent(Coefficients& out, double& wet) const noexcept;
    void leaveDirectForm() noexcept;
    void leaveStartupLaw() noexcept;
    void update(size_t numSamples) noexcept;
    void filter(const juce::dsp::AudioBlock<SampleType>& block, bool perSample) noexcept;
    // Resting nodes in series over two channels, as the lanes of pairs.
    template<size_t count>
    static void runRestingPairs(EqFilter* const* nodes, SampleType* left, SampleType* right,
                                size_t numSamples) noexcept;

    double sampleRate = -1.0;
    int glideSteps = 0;
    // Change no design, only how fast it is made.
    mutable PrewarpCache prewarps;
    mutable double lastLogFrequency = std::numeric_limits<double>::quiet_NaN();
    mutable double lastFrequency = 0.0;

    Settings requested;
    Settings running;
    Phase phase = Phase::steady;
    bool clearRequested = false;
    bool changed = false;

    // The frequency's natural logarithm and the gain in dB; only the first
    // glide after construction, from all zeros to the first values, runs in Hz
    // and in a linear factor (`startupLaw`), as a fresh instance always has.
    Glide logFrequency;
    Glide quality;
    Glide decibels;
    Glide wet;
    bool constructed = true;
    bool startupLaw = false;
    // Whether the start-up glide has taken a step.
    bool startupGlideBegun = false;

    // A shelf or peak leaving the node: frozen but for its gain, which glides to
    // 0 dB in series in front of the new design.
    struct Outgoing
    {
        bool active = false;
        // Changes asked for meanwhile wait for the next block.
        bool changesWaiting = false;
        sFilterTypesEnum type = static_cast<sFilterTypesEnum>(0);
        double frequency = 0.0;
        double quality = 0.0;
        Glide decibels;
        bool heardInBlock = false;
        double state[maximumChannels][2]{};
    } outgoing;

    // While anything moves, the per-sample designs of one slice of the block.
    static constexpr size_t sliceLength = 64;

    std::array<SvfCoefficients, sliceLength> outgoingCoefficients;
    std::array<unsigned char, sliceLength> outgoingClears{};

    // The start-up glide's designs, and whether the state is still in their form.
    std::array<DirectFormCoefficients, sliceLength> startupCoefficients;
    bool directFormState = false;

    // The design at rest, made again only when the running values or the rate
    // change: a resting node is run every few dozen samples.
    struct RestingDesign
    {
        Settings settings;
        double sampleRate = -1.0;
        // Whether the values have a design; without one the section is left as it is.
        bool designed = false;
        SvfCoefficients section;
    } restingDesign;
    // Writes the running values' design into `out`, if they have one.
    void designAtRest(SvfCoefficients& out) noexcept;

    std::array<SvfCoefficients, sliceLength> coefficients;
    std::array<double, sliceLength> wets{};
    std::array<unsigned char, sliceLength> clearsState{};
    double state[maximumChannels][2]{};
};

extern template class EqFilter<double, false>;
extern template class EqFilter<double, true>;

} // namespace quorin::node_graph
