#pragma once

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/CrawlTakeOff.h"
#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/EqSoloFilter.h"
#include "dsp/eq/HeardRuns.h"
#include "dsp/eq/MixedReadsInverse.h"
#include "dsp/eq/SettingsBound.h"
#include "dsp/eq/SpreadJumpIn.h"
#include "dsp/eq/TurnReflection.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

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
// sample however late, fast, slow or backwards the tape plays it. Each
// section runs backwards the section the first bank ran, in the opposite
// order, so that what a glide did is given back exactly, not just what its
// designs do at rest. A tape
// played slower or faster moves the emphasis's frequencies with it, and the
// inverse follows them. Where a sample mixes reads that went through
// different settings, it gets the inverse that leaves none of them louder
// than its setting (MixedReadsInverse).
//
// Audio recorded since the pull last changed meets the pull as it glided
// then, in step with the nodes. On audio recorded before, still on its way
// (seconds of it, behind a held tape), the pull acts at once, gliding over
// 20 ms. Where that, or anything else that acts at once on audio recorded
// under other settings, would take the audio above the louder of the setting
// it was recorded under and the present one, the output gain gives way: each
// run gets the share of it that keeps it there (SettingsBound).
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
    // place, run by run as `runs` split them, each run's output share set;
    // `tapeReads`: where the tape read at the block's samples, which the
    // stages behind it may play later (TurnReflection).
    void process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel, std::size_t numChannels,
                 HeardRuns& runs, const BankAHistory& history, const double* tapeReads) noexcept;

    // Moves the pulls on by the block and runs the solo filter over it.
    void endBlock(NodeGraphParameters& nodes, juce::dsp::AudioBlock<double> block) noexcept;

private:
    struct Section
    {
        // What the section does, as an emphasis, and its design: the section
        // of the opposite emphasis, which the bank runs backwards, so that
        // under the very glide the first bank ran it gives back what that
        // section was given.
        Emphasis inverse;
        SvfCoefficients undone;
        double inverseDirectGain = 1.0;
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
        // What the section was last designed to undo, at the frequency it was designed at.
        Emphasis inverse;
        double state[2]{};
    };

    // A section left behind by its node's design while it undid an emphasis
    // heard far below the audible band (a tape standing still), or heard by
    // a read that has left the mix (the tape fading out as the looper's
    // heads take over near standstill: the node still undoes that kind of
    // emphasis for the reads that stay, far from where that read heard it):
    // its states hold what the audio still needs taken off, and dropping
    // them at once would step the output by all of it. It runs on with them,
    // going flat over `goingFlatSamples`.
    struct FlatteningSection
    {
        Emphasis inverse;
        double state[2]{};
        int remaining = 0;
    };

    // The heads' section at the crawl as the tape's read takes its states on
    // at speed (follow()): behind the tape's section it meets audio already
    // undone, and with the same states it would undo the standing audio a
    // second time. What those states alone give (the section's output with
    // no input, run on from them) comes off again in the tape's share of the
    // fade, so that the heads' section takes over undoing the standing audio
    // as the heads come in.
    struct HandOverToHeads
    {
        SvfCoefficients undone;
        double inverseDirectGain = 1.0;
        double state[2]{};
        int remaining = 0;
    };

    struct NodeState
    {
        SectionState main;
        SectionState leaving;
        FlatteningSection flattening;
    };

    using Glide = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

    // The settings a node's design was made for.
    struct MadeFor
    {
        bool valid = false;
        HeardNode heard;
        double pull = 0.0;

        bool holds(const HeardNode& node, double withPull) const noexcept
        {
            return valid && heard == node && pull == withPull;
        }
    };

    // A node's design with all but the speed worked out, for the stretches of
    // a run that the tape plays at speeds moving more than the designs follow
    // (Wow and Shake swinging a held tape): each is designed again at the cost
    // of its prewarping, into the very design designFor() makes.
    struct SpeedFreeDesign
    {
        struct Part
        {
            Emphasis inverse;
            NodeShape shape;
        };

        MadeFor madeFor;
        Part main;
        Part leaving;
        // Which making of the design this is: a design made from it is moved
        // on to another speed only while it is the same making.
        std::uint64_t generation = 0;
        // How steep its sections' responses get (dB per neper), and the
        // highest frequency among them at speed 1: how far the speed may
        // move before they are made again.
        double steepest = 0.0;
        double highestFrequency = 0.0;

        bool keeps(const HeardNode& node, double withPull) const noexcept { return madeFor.holds(node, withPull); }
    };

    // Whether audio recorded under `recordedPull` was recorded with the pull
    // now asked for. The pull acts in this bank alone, so it meets all audio
    // as it glides now; audio recorded under another pull sounded otherwise
    // when it was recorded, and its level is bounded by both settings.
    bool wasRecordedUnderPresentPull(std::size_t node, const GlideCourse& recordedPull) const noexcept;

    // The inverse of a section the audio went through, with `pull`, and its design.
    static Emphasis inverseOf(const Emphasis& heard, double pull) noexcept;
    // A section whose first-bank section runs on through 0 dB (`runsAtZero`)
    // runs too, at 0 dB, so that its states move on as that section's did.
    Section sectionFor(const Emphasis& inverse, bool runsAtZero = false) const noexcept;
    NodeDesign designFor(const HeardNode& heard, double pull, bool mainRunsAtZero = false) const noexcept;
    // designFor(scaled(heard, speed), pull), the parts that do not depend on
    // the speed kept in `kept` while the heard node and the pull stay.
    NodeDesign designAtSpeed(SpeedFreeDesign& kept, const HeardNode& heard, double pull, double speed) noexcept;
    // Makes `kept` for `heard` and `pull` unless it is made for them.
    void keep(SpeedFreeDesign& kept, const HeardNode& heard, double pull) noexcept;
    // The design `kept` makes at `speed`, as designAtSpeed() gives it while its node and pull stay.
    NodeDesign keptDesignAtSpeed(const SpeedFreeDesign& kept, double speed) const noexcept;
    Section sectionAtSpeed(const SpeedFreeDesign::Part& part, double speed) const noexcept;
    // `design`, made by keptDesignAtSpeed(kept, s) at another speed s, made
    // as keptDesignAtSpeed(kept, speed) makes it: a section that stays on
    // changes its frequency and its coefficients alone, in place. Returns
    // whether every section stayed on or off as it was.
    bool moveToSpeed(NodeDesign& design, const SpeedFreeDesign& kept, double speed) const noexcept;
    // The speeds the reads of a mix play at: its earliest read's, and its
    // latest read's where the two play apart.
    struct ReadSpeeds
    {
        std::array<double, 2> speeds{};
        std::size_t count = 0;

        const double* begin() const noexcept { return speeds.data(); }
        const double* end() const noexcept { return speeds.data() + count; }
    };
    static ReadSpeeds readSpeedsOf(double earliestSpeed, double latestSpeed) noexcept;

    // The step, relative to the speed, at which the nodes a run designs once
    // for the whole of it (those not designed for every sample) follow the
    // speed, for designs made at any of the run's `speeds` or at `lastSpeed`:
    // the step of the steepest of their sections.
    double followedFractionOf(const std::array<bool, numNodes>& perSample, const double* speeds, std::size_t numSamples,
                              double lastSpeed) const noexcept;

    // A mixed run's node, each read undone at each of the mix's speeds.
    NodeDesign mixedDesign(std::size_t node, const HeardRun& run, const BankAHistory& history, double presentPull,
                           const ReadSpeeds& speeds) const noexcept;

    // The share of the output gain for audio heard `since` samples into the
    // course of the entry of `age`, which the nodes meet with `designs`.
    double outputShareAt(const BankAHistory& history, std::size_t age, double since, double speed,
                         const std::array<NodeDesign, numNodes>& designs) const noexcept;
    // ... for a run, over the points of its course it may have heard: sets
    // the run's shares at its two ends.
    void findOutputShares(HeardRun& run, const BankAHistory& history, const double* times, const double* speeds,
                          const double* latestSpeeds, const std::array<NodeDesign, numNodes>& designs,
                          const std::array<Glide, numNodes>& glides) noexcept;
    // Whether audio of the entry met as it stands needs no look at all: it
    // was recorded under the present setting, with the present pulls.
    bool isPresent(const HeardRun& run, const BankAHistory& history) const noexcept;
    void forgetKnownShares() noexcept;

    // Sections follow their designs' types: a design arriving in a section
    // finds there the state the same design ran with, or starts from silence;
    // while every section keeps its design's type, nothing changes.
    // A section left behind far below the audible band, or by a read that
    // left the mix, goes flat (FlatteningSection).
    // Where the tape's read takes the crawl's states, the heads' section hands
    // over (`handOver`).
    void follow(NodeState& node, HandOverToHeads& handOver, const NodeDesign& design) noexcept;
    // Whether every section keeps its design's type and its states: then
    // follow() changes nothing.
    static bool keepsSections(const NodeState& node, const NodeDesign& design) noexcept;
    // Whether a section that keeps its type leaves its states behind all the
    // same: designed apart from where they were built, and undoing there far
    // less than it did, it is left behind and goes flat as well.
    static bool leavesStatesBehind(const SectionState& from, const Section& to) noexcept;
    // Whether a section designed for `to` undoes far less than one designed for `from`.
    static bool undoesFarLess(const Emphasis& from, const Emphasis& to) noexcept;
    // Runs `node`'s section going flat, if any, over samples [start, end), in
    // front of the node's own sections.
    void runFlattening(NodeState& node, double* samples, std::size_t start, std::size_t end) noexcept;
    // Takes off a node's hand-over to the heads, if any, over samples [start,
    // end), behind the node's own sections (behind every node's, where the
    // nodes run together).
    void runHandOver(HandOverToHeads& handOver, double* samples, std::size_t start, std::size_t end) noexcept;
    // Follows `design` where a section comes or goes or changes type, and
    // notes what each section is designed to undo.
    void meet(NodeState& node, HandOverToHeads& handOver, const NodeDesign& design) noexcept;

    void runConstant(std::size_t node, const NodeDesign& design, double* const* channels, std::size_t numChannels,
                     std::size_t firstChannel, std::size_t start, std::size_t end) noexcept;

    // The sections of every node that run, in the order runConstant() takes
    // them node by node, their designs as the series kernel takes them, and
    // where each channel keeps their states.
    struct Series
    {
        std::size_t count = 0;
        // Only the first `count` of each are set.
        std::array<const Section*, 2 * numNodes> sections;
        std::array<SvfUndoLanes, 2 * numNodes> lanes;
        std::array<std::array<double*, 2 * numNodes>, maximumChannels> states;
    };

    // One run as the bank meets it: where its audio lies in the history's
    // course, which of its nodes are designed for every sample, and the
    // designs its group of channels begins from and leaves to the next run.
    struct RunInProgress
    {
        HeardRun& run;
        const BankAHistory& history;
        const BankAHistory::Entry& entry;
        const double* times;
        const double* speeds;
        const double* latestSpeeds;
        std::array<Glide, numNodes>& glides;
        std::array<NodeDesign, numNodes>& designs;
        std::array<std::uint64_t, numNodes>& madeFrom;
        std::array<MadeFor, numNodes>& madeFor;
        std::size_t group;
        // The entry's stamp.
        double stamp;
        bool moving;
        bool mixed;
        std::array<bool, numNodes> perSample;

        // How far into the entry's course the audio of sample `i` was heard.
        double sinceAt(std::size_t i) const noexcept;
    };
    // `latestSpeeds`: the latest read's speed at each sample of the block.
    RunInProgress beginRun(HeardRun& run, const BankAHistory& history, const HeardRuns& runs,
                           const double* latestSpeeds, std::size_t group, std::array<Glide, numNodes>& glides) noexcept;
    // Node `node`'s design for sample `i` of the run.
    NodeDesign designNode(const RunInProgress& meeting, std::size_t node, std::size_t i) noexcept;
    // Makes the group's design of `node` again for sample `i`; returns
    // whether its sections stayed on or off as they were (only where it was
    // moved to the speed in place).
    bool redesign(RunInProgress& meeting, std::size_t node, std::size_t i) noexcept;
    double followedFractionFor(const RunInProgress& meeting, double lastSpeed) const noexcept;

    // Whether the run keeps the designs the group's last run left at
    // `lastSpeed`, and the step at which its designs follow the speed.
    struct KeptDesigns
    {
        bool keeps;
        double fraction;
    };
    KeptDesigns keepLastDesigns(RunInProgress& meeting, double lastSpeed) noexcept;

    // The run's stretches at one design speed, into stretchStarts, and the speed the last is designed for.
    struct Stretches
    {
        std::size_t count;
        double lastDesignSpeed;
    };
    Stretches findStretches(const RunInProgress& meeting, double fraction, double runDesignSpeed) noexcept;

    // The run's nodes, designed once for each stretch, taken together sample by sample.
    void runAllNodesTogether(RunInProgress& meeting, std::size_t stretches, double* const* channels,
                             std::size_t numChannels, std::size_t firstChannel) noexcept;
    // The run's nodes one after the other, those that move designed for every sample.
    void runNodeByNode(RunInProgress& meeting, std::size_t stretches, double* const* channels, std::size_t numChannels,
                       std::size_t firstChannel) noexcept;

    // The series of `designs`, the channels' sections following them first.
    Series seriesOf(const std::array<NodeDesign, numNodes>& designs, std::size_t numChannels,
                    std::size_t firstChannel) noexcept;
    // The series' designs taken again from its sections, which changed only their coefficients.
    static void takeDesigns(Series& series) noexcept;

    // Every node over samples [start, end) with its constant design, the
    // sections taken sample by sample, one after the other as runConstant()
    // takes them node after node.
    static void runInSeries(const Series& series, double* const* channels, std::size_t numChannels, std::size_t start,
                            std::size_t end) noexcept;

    // Where a section is heard far below the audible band: three octaves
    // below it, as far apart as reads that play apart.
    static constexpr double farBelowAudibleHz = 20.0 / playApartFactor;
    static constexpr double goingFlatSeconds = 0.002;

    double sampleRate = 0.0;
    int goingFlatSamples = 1;
    // How many sections of any channel go flat now.
    int sectionsGoingFlat = 0;
    // How many heads' sections of any channel are handed over now.
    int handOvers = 0;
    // The samples the tape stages take to fade a read in (readFadeSeconds).
    int readFadeSamples = 1;
    std::array<Glide, numNodes> pulls;
    bool pullsKnown = false;
    std::array<Glide, numNodes> blockPulls;
    std::array<double, numNodes> pullTargets{};
    std::array<std::array<NodeState, numNodes>, maximumChannels> states;
    // Apart from the states the sections run with: seldom used.
    std::array<std::array<HandOverToHeads, numNodes>, maximumChannels> handOversTo;
    std::array<SpeedFreeDesign, numNodes> speedFreeDesigns;
    std::uint64_t keptGenerations = 0;
    // Each group of channels' designs as its last run left them, and for each
    // node the making of its speed-free design it was moved from (0: none).
    std::array<std::array<NodeDesign, numNodes>, maximumChannels> lastDesigns;
    std::array<std::array<std::uint64_t, numNodes>, maximumChannels> lastDesignsMadeFrom{};
    // The speed those designs were made for (0: none yet).
    std::array<double, maximumChannels> lastDesignSpeeds{};
    // What they were made for, where made from speed-free designs.
    std::array<std::array<MadeFor, numNodes>, maximumChannels> lastDesignsMadeFor{};
    // Changes no design, only how fast it is made.
    mutable PrewarpCache prewarps;
    MixedReadsInverse mixedReads;
    SettingsBound bound;
    // The last shares of resting runs, by their entry's time (whatever speed
    // the run played at), while the present stays.
    struct KnownShare
    {
        std::int64_t time = 0;
        double share = 1.0;
        bool valid = false;
    };
    std::array<KnownShare, 4> knownShares;
    std::size_t nextKnownShare = 0;
    BankAState presentSettings;
    ToneSetting presentTone;
    EqSoloFilter solo;
    // Where each stretch of a run at one design speed begins, and the run's end.
    std::vector<std::size_t> stretchStarts;
    // Each group of channels' watch on the tape taking off from a crawl.
    std::array<CrawlTakeOff, maximumChannels> takeOffs;
    SpreadJumpIn spreadJumpIn;
    // Whether the states built at a crawl carry over to the tape's read at
    // speed for the run being met (follow()).
    bool statesCarryOver = false;
    // Each channel's output where the tape turns round at once.
    std::array<TurnReflection, maximumChannels> reflections;
};
} // namespace quorin::node_graph
