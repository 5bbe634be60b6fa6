#include "dsp/eq/EqBankB.h"

#include "dsp/Decibels.h"
#include "dsp/Invariant.h"
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqNodeRules.h"
#include "dsp/eq/SpeedFollowing.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// Entries weighed for a run mixed from a stretch of the history: the stretch's
// two ends and evenly spread ones between.
constexpr std::size_t weighedEntries = 4;

// How far into `entry`'s course the run's audio came from, first and last.
std::array<double, 2> heardStretchOf(const HeardRun& run, const BankAHistory& history,
                                     const BankAHistory::Entry& entry) noexcept
{
    const auto stamp = static_cast<double>(entry.time);
    const auto end = static_cast<double>(history.endOf(history.ageAt(stamp)));
    const auto from = std::max(run.earliest, stamp) - stamp;
    const auto to = std::min(run.latest, end - 1.0) - stamp;
    return {from, std::max(from, to)};
}

// Whether everything in `entry`'s course, the pulls too, has arrived by
// `since` samples into it: audio from then on went through the same.
bool restsFrom(const BankAHistory::Entry& entry, double since) noexcept
{
    if (since < static_cast<double>(entry.settlesAfter))
        return false;
    return std::all_of(entry.course.pulls.begin(), entry.course.pulls.end(),
                       [since](const GlideCourse& pull) { return since + 1.0 >= static_cast<double>(pull.steps); });
}

// Calls `visit` with the entries weighed for a run mixed from the entries
// of ages `oldestAge` down to `newestAge`, and the age of each.
template<typename Visit>
void forEachWeighedEntry(const HeardRun& run, const BankAHistory& history, Visit&& visit)
{
    const auto entries = run.oldestAge - run.newestAge + 1;
    const auto weighed = std::min(entries, weighedEntries);
    for (std::size_t w = 0; w < weighed; ++w)
    {
        const auto stepsIn = weighed == 1 ? 0 : (w * (entries - 1) + (weighed - 1) / 2) / (weighed - 1);
        visit(history.entry(run.oldestAge - stepsIn), run.oldestAge - stepsIn);
    }
}

// `count` sections in series over samples [start, end), each sample through
// every one of them in turn. The states in locals, so that they stay in
// registers over the stretch instead of being stored and loaded again around
// every sample.
template<std::size_t count>
void undoInSeries(const SvfUndoLanes* lanes, double* const* states, double* samples, std::size_t start,
                  std::size_t end) noexcept
{
    std::array<afw::dsp::DoublePair, count> local;
    for (std::size_t k = 0; k < count; ++k)
        local[k] = afw::dsp::loadPair(states[k]);
    for (auto i = start; i < end; ++i)
    {
        auto x = samples[i];
        for (std::size_t k = 0; k < count; ++k)
            x = svfUndoStepInLanes(lanes[k], x, local[k]);
        samples[i] = x;
    }
    for (std::size_t k = 0; k < count; ++k)
        afw::dsp::storePair(states[k], local[k]);
}

// Any number of sections in series, a few at a time over the whole stretch:
// each section still meets, sample for sample, the output of the one before.
void undoInSeries(const SvfUndoLanes* lanes, double* const* states, std::size_t count, double* samples,
                  std::size_t start, std::size_t end) noexcept
{
    using Run = void (*)(const SvfUndoLanes*, double* const*, double*, std::size_t, std::size_t) noexcept;
    constexpr Run runs[] = {&undoInSeries<1>, &undoInSeries<2>, &undoInSeries<3>,
                            &undoInSeries<4>, &undoInSeries<5>, &undoInSeries<6>};
    constexpr auto longest = std::size(runs);
    while (count > 0)
    {
        const auto length = std::min(count, longest);
        runs[length - 1](lanes, states, samples, start, end);
        lanes += length;
        states += length;
        count -= length;
    }
}
} // namespace

void EqBankB::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    goingFlatSamples = std::max(1, static_cast<int>(std::lround(goingFlatSeconds * sampleRate)));
    sectionsGoingFlat = 0;
    handOvers = 0;
    readFadeSamples = std::max(1, static_cast<int>(std::floor(sampleRate * static_cast<double>(readFadeSeconds))));
    for (auto& pull : pulls)
        pull.reset(glideSamples(sampleRate));
    pullsKnown = false;
    for (auto& channel : states)
        channel = {};
    handOversTo = {};
    speedFreeDesigns = {};
    keptGenerations = 0;
    lastDesigns = {};
    lastDesignsMadeFrom = {};
    lastDesignSpeeds = {};
    lastDesignsMadeFor = {};
    mixedReads.prepare(sampleRate);
    bound.prepare(sampleRate);
    forgetKnownShares();
    solo.prepare(spec);
    stretchStarts.assign(std::max<std::size_t>(1, spec.maximumBlockSize) + 1, 0);
    spreadJumpIn.prepare(spec.maximumBlockSize);
    for (auto& reflection : reflections)
        reflection.prepare(sampleRate);
    takeOffs = {};
    statesCarryOver = false;
}

void EqBankB::beginBlock(const NodeGraphParameters& nodes, const BankAHistory& history) noexcept
{
    auto presentChanged = !pullsKnown;
    const auto globalPull = static_cast<double>(nodes.globalPull->get());
    for (std::size_t node = 0; node < pulls.size(); ++node)
    {
        // The pull acts on this bank only, gliding; a bank just prepared
        // starts at the pulls as they stand.
        const auto pull = globalPull * static_cast<double>(nodes.nodes[node].pull->get());
        if (pullsKnown)
            pulls[node].setTargetValue(pull);
        else
            pulls[node].setCurrentAndTargetValue(pull);
        blockPulls[node] = pulls[node];
        presentChanged = presentChanged || pullTargets[node] != pull;
        pullTargets[node] = pull;
    }
    pullsKnown = true;

    const auto& now = history.newest().course;
    presentChanged = presentChanged || now.settings != presentSettings || now.tone != presentTone;
    if (presentChanged)
    {
        presentSettings = now.settings;
        presentTone = now.tone;
        bound.setPresent(now, pullTargets);
        forgetKnownShares();
    }
}

void EqBankB::forgetKnownShares() noexcept
{
    for (auto& known : knownShares)
        known.valid = false;
}

bool EqBankB::wasRecordedUnderPresentPull(std::size_t node, const GlideCourse& recordedPull) const noexcept
{
    return std::abs(static_cast<double>(recordedPull.to) - pullTargets[node]) <= 1.0e-6;
}

EqBankB::Section EqBankB::sectionFor(const Emphasis& inverse, bool runsAtZero) const noexcept
{
    Section section;
    section.inverse = inverse;
    section.type = inverse.type;
    section.on = (runsAtZero ? isShelfOrPeak(inverse.type) : !inverse.isNone()) &&
                 designGlidingSection(inverse.type, sampleRate, inverse.frequency, inverse.quality, -inverse.decibels,
                                      section.undone, prewarps);
    if (section.on)
        section.inverseDirectGain = 1.0 / svfDirectGain(section.undone);
    return section;
}

Emphasis EqBankB::inverseOf(const Emphasis& heard, double pull) noexcept
{
    return {heard.type, heard.frequency, heard.quality, pulledGainDecibels(heard.decibels, pull, 1.0)};
}

EqBankB::NodeDesign EqBankB::designFor(const HeardNode& heard, double pull, bool mainRunsAtZero) const noexcept
{
    return {sectionFor(inverseOf(heard.main, pull), mainRunsAtZero && pull != 0.0),
            sectionFor(inverseOf(heard.leaving, pull))};
}

EqBankB::Section EqBankB::sectionAtSpeed(const SpeedFreeDesign::Part& part, double speed) const noexcept
{
    // As sectionFor() designs the inverse scaled to `speed`.
    Section section;
    section.inverse = part.inverse;
    section.inverse.frequency *= speed;
    section.type = part.inverse.type;
    section.on = !part.inverse.isNone() && part.shape.designsAt(sampleRate, section.inverse.frequency);
    if (section.on)
    {
        section.undone = part.shape.sectionAt(sampleRate, section.inverse.frequency, prewarps);
        section.inverseDirectGain = 1.0 / svfDirectGain(section.undone);
    }
    return section;
}

void EqBankB::keep(SpeedFreeDesign& kept, const HeardNode& heard, double pull) noexcept
{
    if (kept.keeps(heard, pull))
        return;
    const auto partFor = [pull](const Emphasis& emphasis)
    {
        const auto inverse = inverseOf(emphasis, pull);
        return SpeedFreeDesign::Part{inverse,
                                     NodeShape(inverse.type, inverse.quality, sectionGainFactorOf(-inverse.decibels))};
    };
    kept = {{true, heard, pull}, partFor(heard.main), partFor(heard.leaving), ++keptGenerations};
    for (const auto* part : {&kept.main, &kept.leaving})
        if (!part->inverse.isNone())
        {
            kept.steepest = std::max(kept.steepest, steepestSlopeOf(part->inverse));
            kept.highestFrequency = std::max(kept.highestFrequency, part->inverse.frequency);
        }
}

EqBankB::NodeDesign EqBankB::designAtSpeed(SpeedFreeDesign& kept, const HeardNode& heard, double pull,
                                           double speed) noexcept
{
    keep(kept, heard, pull);
    return keptDesignAtSpeed(kept, speed);
}

EqBankB::NodeDesign EqBankB::keptDesignAtSpeed(const SpeedFreeDesign& kept, double speed) const noexcept
{
    return {sectionAtSpeed(kept.main, speed), sectionAtSpeed(kept.leaving, speed)};
}

EqBankB::ReadSpeeds EqBankB::readSpeedsOf(double earliestSpeed, double latestSpeed) noexcept
{
    ReadSpeeds reads;
    reads.speeds[reads.count++] = earliestSpeed;
    if (playApart(earliestSpeed, latestSpeed))
        reads.speeds[reads.count++] = latestSpeed;
    return reads;
}

bool EqBankB::moveToSpeed(NodeDesign& design, const SpeedFreeDesign& kept, double speed) const noexcept
{
    const auto move = [this, speed](Section& section, const SpeedFreeDesign::Part& part)
    {
        // As sectionAtSpeed() designs it; at a speed that has moved, the
        // prewarping is seldom one a cache holds.
        const auto frequency = part.inverse.frequency * speed;
        const auto on = !part.inverse.isNone() && part.shape.designsAt(sampleRate, frequency);
        if (on != section.on)
        {
            section = sectionAtSpeed(part, speed);
            return false;
        }
        // A section already at this frequency has its design.
        if (frequency == section.inverse.frequency)
            return true;
        section.inverse.frequency = frequency;
        if (on)
        {
            section.undone = part.shape.sectionAt(sampleRate, frequency);
            section.inverseDirectGain = 1.0 / svfDirectGain(section.undone);
        }
        return true;
    };
    const auto mainStays = move(design.main, kept.main);
    const auto leavingStays = move(design.leaving, kept.leaving);
    return mainStays && leavingStays;
}

EqBankB::NodeDesign EqBankB::mixedDesign(std::size_t node, const HeardRun& run, const BankAHistory& history,
                                         double presentPull, const ReadSpeeds& speeds) const noexcept
{
    std::array<Emphasis, MixedReadsInverse::maximumReads> inverses;
    std::size_t count = 0;
    // Two ends of each entry weighed, each at both speeds of the mix, each
    // with a main and a leaving design.
    static_assert(weighedEntries * 2 * std::tuple_size_v<decltype(ReadSpeeds::speeds)> * 2 <=
                      MixedReadsInverse::maximumReads,
                  "every read of a mix is weighed");
    const auto addRead = [&](const Emphasis& heard, double pull)
    {
        if (!heard.isNone())
            inverses[count++] = inverseOf(heard, pull);
    };

    // The part of each entry's course the run heard: its values lie between
    // those at the two ends of that part.
    forEachWeighedEntry(run, history,
                        [&](const BankAHistory::Entry& entry, std::size_t)
                        {
                            for (const auto since : heardStretchOf(run, history, entry))
                                for (const auto speed : speeds)
                                {
                                    const auto heard = scaled(entry.course.nodes[node].at(since), speed);
                                    addRead(heard.main, presentPull);
                                    addRead(heard.leaving, presentPull);
                                    // A read that heard nothing of the node needs nothing undone.
                                    if (heard.main.isNone() && heard.leaving.isNone())
                                        inverses[count++] = {};
                                }
                        });

    const auto choice = mixedReads.choose(inverses.data(), count);
    return {sectionFor(choice.first), sectionFor(choice.second)};
}

double EqBankB::outputShareAt(const BankAHistory& history, std::size_t age, double since, double speed,
                              const std::array<NodeDesign, numNodes>& designs) const noexcept
{
    const auto& entry = history.entry(age);
    SettingsBound::Recorded recorded;
    recorded.course = &entry.course;
    // Audio recorded while the bank glided there from the settings before
    // lies between the two.
    if (since < static_cast<double>(entry.settlesAfter) && age + 1 < history.size())
        recorded.before = &history.entry(age + 1).course;
    recorded.inputGain = entry.course.inputGain.at(since);
    recorded.speed = speed;
    SettingsBound::Answers answers;
    for (std::size_t node = 0; node < numNodes; ++node)
    {
        recorded.heard[node] = scaled(entry.course.nodes[node].at(since), speed);
        recorded.pulls[node] = entry.course.pulls[node].at(since);
        answers[node] = {designs[node].main.inverse, designs[node].leaving.inverse};
    }
    return bound.shareFor(recorded, answers);
}

bool EqBankB::isPresent(const HeardRun& run, const BankAHistory& history) const noexcept
{
    if (run.kind != HeardRun::Kind::resting || run.oldestAge != 0)
        return false;
    const auto& course = history.entry(0).course;
    for (std::size_t node = 0; node < numNodes; ++node)
        if (!wasRecordedUnderPresentPull(node, course.pulls[node]))
            return false;
    return true;
}

void EqBankB::findOutputShares(HeardRun& run, const BankAHistory& history, const double* times, const double* speeds,
                               const double* latestSpeeds, const std::array<NodeDesign, numNodes>& designs,
                               const std::array<Glide, numNodes>& glides) noexcept
{
    run.outputShare = run.outputShareAtEnd = 1.0;
    run.bounded = !isPresent(run, history);
    if (!run.bounded)
        return;

    const auto& entry = history.entry(run.oldestAge);
    const auto pullsRest =
        std::none_of(glides.begin(), glides.end(), [](const Glide& glide) { return glide.isSmoothing(); });
    if (run.kind == HeardRun::Kind::resting && pullsRest)
    {
        // While no pull glides, a resting run's share is looked up by its
        // entry's time alone, though it is worked out at the run's first speed
        // (and with the designs made for that speed): a later resting run of
        // the same entry reuses it at whatever speed the tape plays it. That
        // takes the speed to move the share too little to matter; the shares
        // are forgotten whenever the present settings or pulls change.
        for (const auto& known : knownShares)
            if (known.valid && known.time == entry.time)
            {
                run.outputShare = run.outputShareAtEnd = known.share;
                return;
            }
        const auto share = outputShareAt(history, run.oldestAge, settledSince, speeds[run.start], designs);
        knownShares[nextKnownShare] = {entry.time, share, true};
        nextKnownShare = (nextKnownShare + 1) % knownShares.size();
        run.outputShare = run.outputShareAtEnd = share;
        return;
    }

    if (run.kind != HeardRun::Kind::mixed)
    {
        // The two ends of the run, each met as the nodes and the pulls met it:
        // its course and the pulls move straight between them.
        const auto stamp = static_cast<double>(entry.time);
        const auto sinceAt = [&](std::size_t i)
        { return run.kind == HeardRun::Kind::moving ? times[i] - stamp : settledSince; };
        run.outputShare = outputShareAt(history, run.oldestAge, sinceAt(run.start), speeds[run.start], designs);

        auto glidesAtEnd = glides;
        for (auto& glide : glidesAtEnd)
            glide.skip(static_cast<int>(run.end - run.start));
        std::array<NodeDesign, numNodes> atEnd;
        const auto since = sinceAt(run.end - 1);
        const auto speed = speeds[run.end - 1];
        for (std::size_t node = 0; node < numNodes; ++node)
            atEnd[node] =
                designFor(scaled(entry.course.nodes[node].at(since), speed), glidesAtEnd[node].getCurrentValue());
        run.outputShareAtEnd = outputShareAt(history, run.oldestAge, since, speed, atEnd);
        return;
    }

    // A mix: every entry weighed, over the part of its course the run heard,
    // at each speed its reads play at.
    const auto readSpeeds = readSpeedsOf(speeds[run.start], latestSpeeds[run.start]);
    auto share = 1.0;
    forEachWeighedEntry(run, history,
                        [&](const BankAHistory::Entry& weighedEntry, std::size_t age)
                        {
                            const auto stretch = heardStretchOf(run, history, weighedEntry);
                            // A stretch the entry's course spent at rest sounded the same at both ends.
                            const auto ends = restsFrom(weighedEntry, stretch[0]) ? 1 : 2;
                            for (auto end = 0; end < ends; ++end)
                                for (const auto speed : readSpeeds)
                                    share = std::min(share,
                                                     outputShareAt(history, age, stretch[static_cast<std::size_t>(end)],
                                                                   speed, designs));
                        });
    run.outputShare = run.outputShareAtEnd = share;
}

bool EqBankB::undoesFarLess(const Emphasis& from, const Emphasis& to) noexcept
{
    constexpr auto farLess = 0.5;
    return std::abs(to.decibels) < farLess * std::abs(from.decibels);
}

bool EqBankB::leavesStatesBehind(const SectionState& from, const Section& to) noexcept
{
    // A mix whose reads play apart gets, for boosts, the one that fits under
    // every read's: near 0 dB, where the section before undid the standing
    // heads' emphasis in full. Its states, moved there, would lose at once
    // what they still took off the held audio (a click as the looper starts
    // near standstill behind a pulled cut).
    return from.on && to.on && from.type == to.type && designedApart(from.inverse.frequency, to.inverse.frequency) &&
           undoesFarLess(from.inverse, to.inverse);
}

bool EqBankB::keepsSections(const NodeState& node, const NodeDesign& design) noexcept
{
    return node.main.on == design.main.on && node.main.type == design.main.type &&
           node.leaving.on == design.leaving.on && node.leaving.type == design.leaving.type &&
           !leavesStatesBehind(node.main, design.main) && !leavesStatesBehind(node.leaving, design.leaving);
}

void EqBankB::follow(NodeState& node, HandOverToHeads& handOver, const NodeDesign& design) noexcept
{
    const std::array<const SectionState*, 2> before{&node.main, &node.leaving};
    const std::array<const Section*, 2> sections{&design.main, &design.leaving};
    constexpr auto none = before.size();
    // For each section of the design, the section before whose states it takes.
    std::array<std::size_t, 2> takesFrom{none, none};
    // The section the heads keep, where the tape's read takes its states too.
    std::size_t handOverFrom = none;
    const auto sameType = [&](std::size_t k, std::size_t j)
    { return before[k]->on && sections[j]->on && before[k]->type == sections[j]->type; };

    // A section of the same type takes over the states of one designed near
    // its frequency; one far from it (a read the looper's heads play standing
    // still beside one at real speed) would ring there instead.
    for (std::size_t j = 0; j < sections.size(); ++j)
        for (std::size_t k = 0; k < before.size() && takesFrom[j] == none; ++k)
            if (sameType(k, j) && !designedApart(before[k]->inverse.frequency, sections[j]->inverse.frequency))
                takesFrom[j] = k;

    // Unless it is the section of the tape's read, taking off from a crawl
    // (CrawlTakeOff) as the looper's heads come in: it takes the states it
    // crawled with, where starting from rest on the held audio would ring;
    // the heads' section keeps them too, handed over (HandOverToHeads). A
    // section one undid far less with leaves its states behind (above).
    for (std::size_t j = 0; j < sections.size() && statesCarryOver; ++j)
        for (std::size_t k = 0; k < before.size() && takesFrom[j] == none; ++k)
            if (sameType(k, j) && designedApart(before[k]->inverse.frequency, sections[j]->inverse.frequency) &&
                !undoesFarLess(before[k]->inverse, sections[j]->inverse))
            {
                for (std::size_t heads = 0; heads < takesFrom.size(); ++heads)
                    if (takesFrom[heads] == k)
                        handOverFrom = heads;
                takesFrom[j] = k;
            }

    std::array<bool, 2> handedOn{};
    const auto take = [&](std::size_t j)
    {
        const auto& section = *sections[j];
        SectionState next;
        next.type = section.type;
        next.on = section.on;
        next.inverse = section.inverse;
        if (section.on && takesFrom[j] != none)
        {
            const auto& from = *before[takesFrom[j]];
            next.state[0] = from.state[0];
            next.state[1] = from.state[1];
            handedOn[takesFrom[j]] = true;
        }
        return next;
    };

    if (handOverFrom != none && handOver.remaining <= 0)
    {
        const auto& heads = *sections[handOverFrom];
        const auto& from = *before[takesFrom[handOverFrom]];
        handOver = {heads.undone, heads.inverseDirectGain, {from.state[0], from.state[1]}, readFadeSamples};
        ++handOvers;
    }
    NodeState next{take(0), take(1), node.flattening};
    const auto nodeKeepsType = [&next](const SectionState& section) {
        return (next.main.on && next.main.type == section.type) ||
               (next.leaving.on && next.leaving.type == section.type);
    };
    for (std::size_t k = 0; k < before.size(); ++k)
    {
        const auto& from = *before[k];
        if (from.on && !handedOn[k] && (from.inverse.frequency < farBelowAudibleHz || nodeKeepsType(from)) &&
            next.flattening.remaining <= 0)
        {
            next.flattening = {from.inverse, {from.state[0], from.state[1]}, goingFlatSamples};
            ++sectionsGoingFlat;
        }
    }
    node = next;
}

void EqBankB::runFlattening(NodeState& node, double* samples, std::size_t start, std::size_t end) noexcept
{
    auto& flattening = node.flattening;
    for (auto i = start; i < end && flattening.remaining > 0; ++i)
    {
        // Its gain goes to 0 dB in even steps, the first as it was.
        const auto share = static_cast<double>(flattening.remaining) / static_cast<double>(goingFlatSamples);
        const auto& inverse = flattening.inverse;
        SvfCoefficients section;
        if (designGlidingSection(inverse.type, sampleRate, inverse.frequency, inverse.quality,
                                 -inverse.decibels * share, section, prewarps))
            samples[i] = svfUndoStep(section, 1.0 / svfDirectGain(section), samples[i], flattening.state[0],
                                     flattening.state[1]);
        --flattening.remaining;
    }
    if (flattening.remaining <= 0)
    {
        flattening = {};
        --sectionsGoingFlat;
    }
}

void EqBankB::runHandOver(HandOverToHeads& handOver, double* samples, std::size_t start, std::size_t end) noexcept
{
    for (auto i = start; i < end && handOver.remaining > 0; ++i)
    {
        // The tape's share falls straight over the fade, the first as it was.
        const auto tapeShare = static_cast<double>(handOver.remaining) / static_cast<double>(readFadeSamples);
        samples[i] -= tapeShare * svfUndoStep(handOver.undone, handOver.inverseDirectGain, 0.0, handOver.state[0],
                                              handOver.state[1]);
        --handOver.remaining;
    }
    if (handOver.remaining <= 0)
    {
        handOver = {};
        --handOvers;
    }
}

void EqBankB::meet(NodeState& node, HandOverToHeads& handOver, const NodeDesign& design) noexcept
{
    if (!keepsSections(node, design))
        follow(node, handOver, design);
    node.main.inverse = design.main.inverse;
    node.leaving.inverse = design.leaving.inverse;
}

void EqBankB::runConstant(std::size_t node, const NodeDesign& design, double* const* channels, std::size_t numChannels,
                          std::size_t firstChannel, std::size_t start, std::size_t end) noexcept
{
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        auto& state = states[firstChannel + c][node];
        auto& handOver = handOversTo[firstChannel + c][node];
        meet(state, handOver, design);

        auto* samples = channels[c];
        if (state.flattening.remaining > 0)
            runFlattening(state, samples, start, end);
        const auto run = [samples, start, end](const Section& section, SectionState& sectionState)
        {
            if (!section.on)
                return;
            const auto coefficients = section.undone;
            const auto inverseDirectGain = section.inverseDirectGain;
            auto s1 = sectionState.state[0], s2 = sectionState.state[1];
            for (auto i = start; i < end; ++i)
                samples[i] = svfUndoStep(coefficients, inverseDirectGain, samples[i], s1, s2);
            sectionState.state[0] = s1;
            sectionState.state[1] = s2;
        };
        // The first bank runs the leaving design in front of the node's own:
        // undone, the two come off in the opposite order.
        run(design.main, state.main);
        run(design.leaving, state.leaving);
        if (handOvers > 0 && handOver.remaining > 0)
            runHandOver(handOver, samples, start, end);
    }
}

EqBankB::Series EqBankB::seriesOf(const std::array<NodeDesign, numNodes>& designs, std::size_t numChannels,
                                  std::size_t firstChannel) noexcept
{
    Series series;
    for (std::size_t node = numNodes; node-- > 0;)
    {
        const auto& design = designs[node];
        for (std::size_t c = 0; c < numChannels; ++c)
        {
            auto& state = states[firstChannel + c][node];
            meet(state, handOversTo[firstChannel + c][node], design);
            auto k = series.count;
            if (design.main.on)
                series.states[c][k++] = state.main.state;
            if (design.leaving.on)
                series.states[c][k++] = state.leaving.state;
        }
        if (design.main.on)
            series.sections[series.count++] = &design.main;
        if (design.leaving.on)
            series.sections[series.count++] = &design.leaving;
    }
    takeDesigns(series);
    return series;
}

void EqBankB::takeDesigns(Series& series) noexcept
{
    for (std::size_t k = 0; k < series.count; ++k)
        series.lanes[k] = svfUndoLanesOf(series.sections[k]->undone, series.sections[k]->inverseDirectGain);
}

void EqBankB::runInSeries(const Series& series, double* const* channels, std::size_t numChannels, std::size_t start,
                          std::size_t end) noexcept
{
    for (std::size_t c = 0; c < numChannels; ++c)
        undoInSeries(series.lanes.data(), series.states[c].data(), series.count, channels[c], start, end);
}

double EqBankB::followedFractionOf(const std::array<bool, numNodes>& perSample, const double* speeds,
                                   std::size_t numSamples, double lastSpeed) const noexcept
{
    auto steepest = 0.0;
    auto highestFrequency = 0.0;
    for (std::size_t node = 0; node < numNodes; ++node)
        if (!perSample[node])
        {
            steepest = std::max(steepest, speedFreeDesigns[node].steepest);
            highestFrequency = std::max(highestFrequency, speedFreeDesigns[node].highestFrequency);
        }
    if (const auto atAnySpeed = followedSpeedChangeAtAnySpeed(steepest); atAnySpeed > 0.0)
        return atAnySpeed;
    const auto fastest = *std::max_element(speeds, speeds + numSamples);
    return followedSpeedChangeFor(steepest, highestFrequency, std::max(fastest, lastSpeed), sampleRate);
}

double EqBankB::RunInProgress::sinceAt(std::size_t i) const noexcept
{
    return moving ? times[i] - stamp : settledSince;
}

EqBankB::RunInProgress EqBankB::beginRun(HeardRun& run, const BankAHistory& history, const HeardRuns& runs,
                                         const double* latestSpeeds, std::size_t group,
                                         std::array<Glide, numNodes>& glides) noexcept
{
    const auto& entry = history.entry(run.oldestAge);
    RunInProgress meeting{run,
                          history,
                          entry,
                          runs.times(),
                          runs.speeds(),
                          latestSpeeds,
                          glides,
                          lastDesigns[group],
                          lastDesignsMadeFrom[group],
                          lastDesignsMadeFor[group],
                          group,
                          static_cast<double>(entry.time),
                          run.kind == HeardRun::Kind::moving,
                          run.kind == HeardRun::Kind::mixed,
                          {}};

    // Which nodes must be designed again for every sample of the run: those
    // still on their way at any of its samples (in a moving run: the earliest
    // of its ends, the tape may play backwards), and those whose pull glides.
    // A node that arrives within the run moves until then.
    const auto earliestSince = std::min(meeting.sinceAt(run.start), meeting.sinceAt(run.end - 1));
    for (std::size_t node = 0; node < numNodes && !meeting.mixed; ++node)
    {
        meeting.perSample[node] =
            (meeting.moving && earliestSince + 1.0 < static_cast<double>(entry.course.nodes[node].settlesAfter())) ||
            glides[node].isSmoothing();
    }
    return meeting;
}

EqBankB::NodeDesign EqBankB::designNode(const RunInProgress& meeting, std::size_t node, std::size_t i) noexcept
{
    const auto since = meeting.sinceAt(i);
    const auto pull = meeting.glides[node].getCurrentValue();
    const auto speed = meeting.speeds[i];
    if (meeting.mixed)
        return mixedDesign(node, meeting.run, meeting.history, pull, readSpeedsOf(speed, meeting.latestSpeeds[i]));
    const auto& course = meeting.entry.course.nodes[node];
    // A node that keeps its values keeps all of its design but the speed's part.
    if (!meeting.perSample[node])
        return designAtSpeed(speedFreeDesigns[node], course.at(since), pull, speed);
    return designFor(scaled(course.at(since), speed), pull, course.runsMainAt(since));
}

bool EqBankB::redesign(RunInProgress& meeting, std::size_t node, std::size_t i) noexcept
{
    auto& design = meeting.designs[node];
    if (meeting.mixed || meeting.perSample[node])
    {
        design = designNode(meeting, node, i);
        meeting.madeFrom[node] = 0;
        meeting.madeFor[node].valid = false;
        return false;
    }
    // A node made again as it was, but for the speed, moves the design the
    // group's last run left to the new speed in place, as later stretches
    // do: the same design, without making it from the start. (Designs moved
    // from the making they were made from keep what they were made for.)
    auto& kept = speedFreeDesigns[node];
    const auto heard = meeting.entry.course.nodes[node].at(meeting.sinceAt(i));
    const auto pull = meeting.glides[node].getCurrentValue();
    if (meeting.madeFrom[node] == kept.generation && kept.keeps(heard, pull))
        return moveToSpeed(design, kept, meeting.speeds[i]);
    design = designAtSpeed(kept, heard, pull, meeting.speeds[i]);
    meeting.madeFrom[node] = kept.generation;
    meeting.madeFor[node] = {true, heard, pull};
    return false;
}

double EqBankB::followedFractionFor(const RunInProgress& meeting, double lastSpeed) const noexcept
{
    const auto& run = meeting.run;
    return followedFractionOf(meeting.perSample, meeting.speeds + run.start, run.end - run.start, lastSpeed);
}

EqBankB::KeptDesigns EqBankB::keepLastDesigns(RunInProgress& meeting, double lastSpeed) noexcept
{
    // At the finest step the designs follow the speed from each run's start, as they always have.
    if (!(lastSpeed > 0.0))
        return {false, followedSpeedChange};
    const auto withinStep = [&](double fraction)
    { return std::abs(meeting.speeds[meeting.run.start] - lastSpeed) <= fraction * lastSpeed; };
    auto fraction = followedFractionFor(meeting, lastSpeed);
    if (fraction == followedSpeedChange || !withinStep(fraction))
        return {false, fraction};

    const auto startSince = meeting.sinceAt(meeting.run.start);
    for (std::size_t node = 0; node < numNodes; ++node)
        if (!meeting.perSample[node] && !meeting.madeFor[node].holds(meeting.entry.course.nodes[node].at(startSince),
                                                                     meeting.glides[node].getCurrentValue()))
            return {false, fraction};

    // Another group of channels may have made the speed-free designs for other
    // settings since: those are made again, as they were, and the step taken
    // again with them.
    const auto generationsBefore = keptGenerations;
    for (std::size_t node = 0; node < numNodes; ++node)
        if (!meeting.perSample[node] && meeting.madeFrom[node] != speedFreeDesigns[node].generation)
        {
            keep(speedFreeDesigns[node], meeting.madeFor[node].heard, meeting.madeFor[node].pull);
            meeting.madeFrom[node] = speedFreeDesigns[node].generation;
        }
    if (keptGenerations == generationsBefore)
        return {true, fraction};
    fraction = followedFractionFor(meeting, lastSpeed);
    return {fraction != followedSpeedChange && withinStep(fraction), fraction};
}

EqBankB::Stretches EqBankB::findStretches(const RunInProgress& meeting, double fraction, double runDesignSpeed) noexcept
{
    const auto& run = meeting.run;
    const auto* speeds = meeting.speeds;
    const auto* latestSpeeds = meeting.latestSpeeds;
    auto stretches = std::size_t{0};
    auto designSpeed = runDesignSpeed;
    auto designLatestSpeed = latestSpeeds[run.start];
    stretchStarts[stretches++] = run.start;
    // A run lies within its block, so its stretches and its end fit the room prepared for the
    // longest block; should one outgrow it, its last stretch would keep a stale speed.
    VORNALT_INVARIANT(run.end - run.start < stretchStarts.size());
    auto* const starts = stretchStarts.data();
    const auto room = stretchStarts.size() - 1;
    if (!meeting.mixed)
    {
        // How far the speed moves before the designs follow it.
        auto followed = fraction * designSpeed;
        for (auto i = run.start + 1; i < run.end && stretches < room; ++i)
            if (std::abs(speeds[i] - designSpeed) > followed)
            {
                starts[stretches++] = i;
                designSpeed = speeds[i];
                followed = fraction * designSpeed;
            }
    }
    else
    {
        // A mix whose reads play apart follows both of their speeds.
        const auto movedOn = [](double speed, double designed)
        { return std::abs(speed - designed) > followedMixSpeedChange * designed; };
        for (auto i = run.start + 1; i < run.end && stretches < room; ++i)
        {
            const auto followsReads =
                playApart(speeds[i], latestSpeeds[i]) || playApart(designSpeed, designLatestSpeed);
            if (followsReads && (movedOn(speeds[i], designSpeed) || movedOn(latestSpeeds[i], designLatestSpeed)))
            {
                starts[stretches++] = i;
                designSpeed = speeds[i];
                designLatestSpeed = latestSpeeds[i];
            }
        }
    }
    stretchStarts[stretches] = run.end;
    return {stretches, designSpeed};
}

void EqBankB::runAllNodesTogether(RunInProgress& meeting, std::size_t stretches, double* const* channels,
                                  std::size_t numChannels, std::size_t firstChannel) noexcept
{
    // A resting run meets every node as it stands, with pulls that do not
    // glide here: the designs the run began with kept all but the speed, so
    // later stretches need only that part made again. Their sections then
    // stay on or off as they were, so the series keeps its sections and takes
    // only their new designs.
    const auto resting = meeting.run.kind == HeardRun::Kind::resting;
    auto& designs = meeting.designs;
    auto series = seriesOf(designs, numChannels, firstChannel);
    for (std::size_t stretch = 0; stretch < stretches; ++stretch)
    {
        const auto start = stretchStarts[stretch];
        const auto end = stretchStarts[stretch + 1];
        if (stretch > 0)
        {
            auto sectionsStay = true;
            for (std::size_t node = 0; node < numNodes; ++node)
            {
                const auto stays = resting ? moveToSpeed(designs[node], speedFreeDesigns[node], meeting.speeds[start])
                                           : redesign(meeting, node, start);
                sectionsStay = stays && sectionsStay;
            }
            if (sectionsStay)
                takeDesigns(series);
            else
                series = seriesOf(designs, numChannels, firstChannel);
        }
        // A section going flat runs in front of every node's own.
        for (std::size_t c = 0; c < numChannels && sectionsGoingFlat > 0; ++c)
            for (auto& node : states[firstChannel + c])
                if (node.flattening.remaining > 0)
                    runFlattening(node, channels[c], start, end);
        runInSeries(series, channels, numChannels, start, end);
        for (std::size_t c = 0; c < numChannels && handOvers > 0; ++c)
            for (auto& handOver : handOversTo[firstChannel + c])
                if (handOver.remaining > 0)
                    runHandOver(handOver, channels[c], start, end);
    }
    for (auto& glide : meeting.glides)
        glide.skip(static_cast<int>(meeting.run.end - meeting.run.start));
}

void EqBankB::runNodeByNode(RunInProgress& meeting, std::size_t stretches, double* const* channels,
                            std::size_t numChannels, std::size_t firstChannel) noexcept
{
    // The nodes come off in the opposite order to the first bank's, each over
    // the whole run in turn: in series, that is the same as taking them sample
    // by sample, and only the nodes that move pay for it. Later stretches
    // design for themselves: the group's designs stay those the run began with.
    const auto& run = meeting.run;
    for (std::size_t node = numNodes; node-- > 0;)
    {
        auto& glide = meeting.glides[node];
        if (meeting.perSample[node])
        {
            for (auto i = run.start; i < run.end; ++i)
            {
                glide.getNextValue();
                const auto design = designNode(meeting, node, i);
                runConstant(node, design, channels, numChannels, firstChannel, i, i + 1);
            }
            continue;
        }

        auto design = meeting.designs[node];
        for (std::size_t stretch = 0; stretch < stretches; ++stretch)
        {
            const auto start = stretchStarts[stretch];
            const auto end = stretchStarts[stretch + 1];
            if (stretch > 0)
                design = designNode(meeting, node, start);
            runConstant(node, design, channels, numChannels, firstChannel, start, end);
            glide.skip(static_cast<int>(end - start));
        }
    }
}

void EqBankB::process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel, std::size_t numChannels,
                      HeardRuns& runs, const BankAHistory& history, const double* tapeReads) noexcept
{
    if (!(sampleRate > 0.0))
        return;

    numChannels = std::min({numChannels, maximumChannels - std::min(firstChannel, maximumChannels),
                            block.getNumChannels() - std::min(firstChannel, block.getNumChannels())});
    std::array<double*, maximumChannels> channels{};
    for (std::size_t c = 0; c < numChannels; ++c)
        channels[c] = block.getChannelPointer(firstChannel + c);

    // Each group of channels hears the pulls glide from where the block began.
    auto glides = blockPulls;
    const auto group = std::min(firstChannel, maximumChannels - 1);

    auto& takeOff = takeOffs[group];
    std::size_t takeOffFollowedTo = 0;
    const auto* latestSpeeds = spreadJumpIn.latestSpeedsOf(runs, block.getNumSamples());
    for (auto& run : runs)
    {
        takeOff.follow(runs.times(), runs.latestTimes(), takeOffFollowedTo, run.start, block.getNumSamples());
        takeOffFollowedTo = run.start;
        statesCarryOver = takeOff.statesCarryOver();
        auto meeting = beginRun(run, history, runs, latestSpeeds, group, glides);

        // The designs the group's last run left stay as they are where this
        // run's speed has not moved from theirs by a step, and it hears the
        // very settings they were made from: the speed is not yet followed.
        const auto lastSpeed = meeting.mixed ? 0.0 : lastDesignSpeeds[group];
        const auto generationsBefore = keptGenerations;
        auto [keepsDesigns, fraction] = keepLastDesigns(meeting, lastSpeed);
        for (std::size_t node = 0; node < numNodes; ++node)
            if (!keepsDesigns || meeting.perSample[node])
                redesign(meeting, node, run.start);
        // The step holds for what the run's designs were made from.
        if (!meeting.mixed && (!(lastSpeed > 0.0) || keptGenerations != generationsBefore))
            fraction = followedFractionFor(meeting, 0.0);
        findOutputShares(run, history, meeting.times, meeting.speeds, meeting.latestSpeeds, meeting.designs, glides);

        // The designs follow the tape's speed as far as it moves by a step; a
        // mix keeps the speed it began with, unless its reads play apart: then
        // each read's speed is followed, as the tape fading out gathers speed
        // beside the looper's heads. Where they are made again is the same for
        // every node, so it is found once.
        const auto runDesignSpeed = keepsDesigns ? lastDesignSpeeds[group] : meeting.speeds[run.start];
        const auto stretches = findStretches(meeting, fraction, runDesignSpeed);

        // Nothing in the run moves but the speed (a held tape): the nodes come
        // off together, sample by sample, so that their chains of dependent
        // steps overlap; each section takes the same steps in the same order.
        if (std::none_of(meeting.perSample.begin(), meeting.perSample.end(), [](bool moves) { return moves; }))
        {
            runAllNodesTogether(meeting, stretches.count, channels.data(), numChannels, firstChannel);
            lastDesignSpeeds[group] = meeting.mixed ? 0.0 : stretches.lastDesignSpeed;
            continue;
        }

        lastDesignSpeeds[group] = runDesignSpeed;
        runNodeByNode(meeting, stretches.count, channels.data(), numChannels, firstChannel);
    }

    takeOff.follow(runs.times(), runs.latestTimes(), takeOffFollowedTo, block.getNumSamples(), block.getNumSamples());
    for (std::size_t c = 1; c < numChannels; ++c)
        takeOffs[firstChannel + c] = takeOff;

    // Where the tape turned round, the backwards audio was undone with the
    // wrong phase: the output reflects there as the tape does.
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        const auto& nodes = states[firstChannel + c];
        const auto undoing = std::any_of(nodes.begin(), nodes.end(),
                                         [](const NodeState& node) { return node.main.on || node.leaving.on; });
        reflections[firstChannel + c].process(runs.times(), tapeReads, channels[c], block.getNumSamples(), undoing);
    }

    for (std::size_t c = 0; c < numChannels; ++c)
        for (auto& node : states[firstChannel + c])
            for (auto* section : {&node.main, &node.leaving})
            {
                snapToZero(section->state[0]);
                snapToZero(section->state[1]);
            }
}

void EqBankB::endBlock(NodeGraphParameters& nodes, juce::dsp::AudioBlock<double> block) noexcept
{
    for (auto& pull : pulls)
        pull.skip(static_cast<int>(block.getNumSamples()));

    const juce::dsp::ProcessContextReplacing<double> context(block);
    processSolo(nodes, solo, context);
}
} // namespace quorin::node_graph
