#pragma once

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/EqSoloFilter.h"
#include "dsp/eq/HeardRuns.h"
#include "dsp/eq/MixedReadsInverse.h"
#include "dsp/eq/SettingsBound.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

namespace quorin::node_graph
{
// The second equaliser bank, behind the tape stages: each shelf and peak the
// first bank applied meets its opposite here, scaled by the node's pull and
// the global pull, so that the emphasis the stages between saw is taken out
// again to the chosen degree; low- and high-pass nodes act in the first bank
// only. Then the solo filter, as in the first bank.
//
// Every sample is met with the inverse of exactly what it went through: its
// origin (the input sample its audio came from, carried through every stage
// that delayed it) names the first bank's course it heard and how far along
// that course it was, so a glide, a fade or a trade is undone sample for
// sample however late, fast, slow or backwards the tape plays it. Where a
// sample mixes reads that went through different settings, it gets the
// inverse that leaves none of them louder than its setting (MixedReadsInverse).
//
// Audio recorded since the pull last changed meets it as it glided then, in
// step with the nodes. On audio recorded before, still on its way, the pulls
// act at once, gliding over 20 ms, as far as that audio then stays within the
// louder of the setting it was recorded under and the present one: a boost
// recorded under a larger pull keeps as much of that pull as it needs until it
// has passed. What the nodes cannot hold back one by one (nodes louder in one
// setting adding up with others louder in the other, the stages behind the
// tape acting at once) the output gain takes: each run gets the share of it
// that keeps its audio within the louder setting (SettingsBound).
//
// The channels of a block may have come different ways (the Doubler delays
// one against the other); each channel keeps its own filter state and runs,
// and channels that came the same way are designed for once. Nothing
// allocates after prepare().
class EqBankB
{
public:
    static constexpr std::size_t maximumChannels = 2;

    void prepare(const juce::dsp::ProcessSpec& spec);

    // Takes the pulls as they stand, and the present settings from the
    // history's newest entry, for the block to come.
    void beginBlock(const NodeGraphParameters& nodes, const BankAHistory& history) noexcept;

    // Channels [firstChannel, firstChannel + numChannels) of `block`, in
    // place, run by run as `runs` split them, each run's output share set.
    void process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel, std::size_t numChannels,
                 HeardRuns& runs, const BankAHistory& history) noexcept;

    // Moves the pulls on by the block and runs the solo filter over it.
    void endBlock(NodeGraphParameters& nodes, juce::dsp::AudioBlock<double> block) noexcept;

private:
    struct Section
    {
        // What the section does, as an emphasis, and its design.
        Emphasis inverse;
        SvfCoefficients coefficients;
        sFilterTypesEnum type = sFilterTypesEnum::peak;
        bool on = false;
    };

    // One node's two sections for a sample: a leaving design in front of the node's own.
    struct NodeDesign
    {
        Section main;
        Section leaving;
    };

    struct SectionState
    {
        sFilterTypesEnum type = sFilterTypesEnum::peak;
        bool on = false;
        double state[2]{};
    };

    struct NodeState
    {
        SectionState main;
        SectionState leaving;
    };

    using Glide = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    // The pull that meets an emphasis of `heardDecibels` recorded under
    // `recordedPull`, where the pull is `presentPull` now and the node's
    // present setting leaves `presentSettingDecibels` where the heard one stood.
    static double pullFor(double heardDecibels, double recordedPull, double presentPull,
                          double presentSettingDecibels) noexcept;
    // What the node's present setting leaves, in dB, where `heard` stood.
    double presentSettingLike(std::size_t node, const Emphasis& heard) const noexcept;
    // Whether audio recorded under `recordedPull` was recorded since the pull
    // last changed, and so meets the pull as it glided then.
    bool followsRecordedPull(std::size_t node, const GlideCourse& recordedPull) const noexcept;
    // The pull now for audio recorded under `recordedPull`, `since` samples into its course.
    double presentPullFor(std::size_t node, const GlideCourse& recordedPull, double since,
                          const Glide& glide) const noexcept;
    // The inverse of one section the audio went through, and its design.
    Emphasis inverseEmphasisOf(std::size_t node, const Emphasis& heard, double recordedPull,
                               double presentPull) const noexcept;
    Section inverseOf(std::size_t node, const Emphasis& heard, double recordedPull, double presentPull) const noexcept;
    Section sectionFor(const Emphasis& inverse) const noexcept;
    NodeDesign designFor(std::size_t node, const HeardNode& heard, double recordedPull, double presentPull) const noexcept;
    NodeDesign mixedDesign(std::size_t node, const HeardRun& run, const BankAHistory& history,
                           double presentPull) const noexcept;

    // The share of the output gain for audio heard `since` samples into
    // `entry`'s course, which the nodes meet with `designs`.
    double outputShareAt(const BankAHistory::Entry& entry, double since,
                         const std::array<NodeDesign, numNodes>& designs) const noexcept;
    // ... for a run, over the points of its course it may have heard.
    double outputShareOf(const HeardRun& run, const BankAHistory& history, const double* times,
                         const std::array<NodeDesign, numNodes>& designs,
                         const std::array<Glide, numNodes>& glides) noexcept;
    // Whether audio of the entry met as it stands needs no look at all: it
    // was recorded under the present setting, with the present pulls.
    bool isPresent(const HeardRun& run, const BankAHistory& history) const noexcept;

    // Sections follow their designs' types: a design arriving in a section
    // finds there the state the same design ran with, or starts from silence.
    static void follow(NodeState& node, const NodeDesign& design) noexcept;

    void runConstant(std::size_t node, const NodeDesign& design, double* const* channels, std::size_t numChannels,
                     std::size_t firstChannel, std::size_t start, std::size_t end) noexcept;

    double sampleRate = 0.0;
    std::array<Glide, numNodes> pulls;
    bool pullsKnown = false;
    std::array<Glide, numNodes> blockPulls;
    std::array<double, numNodes> presentTargets{};
    std::array<Emphasis, numNodes> present;
    std::array<std::array<NodeState, numNodes>, maximumChannels> states;
    MixedReadsInverse mixedReads;
    SettingsBound bound;
    // The last shares of resting runs, by their entry, while the present stays.
    struct KnownShare
    {
        std::int64_t time = 0;
        double share = 1.0;
        bool valid = false;
    };
    std::array<KnownShare, 4> knownShares;
    std::size_t nextKnownShare = 0;
    BankAState presentSettings;
    EqSoloFilter solo;
};
} // namespace quorin::node_graph
