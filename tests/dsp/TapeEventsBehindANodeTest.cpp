#include "support/TapeEventsBehindANode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

// The tape's own events behind an equaliser node, on a tone, against the same
// event without the node: a fully pulled node leaves no trace (no harder step,
// the same peak), and an unpulled one steps no harder at the event than in its
// own steady sound, as the tone does without a node.
namespace
{
using namespace test::tape_events;
using test::HostSettings;
using test::joined;
using test::musical::normalisedOf;

HostSettings times(float stopMs, float recoverMs, float rewindMs)
{
    return {{"downtime", normalisedOf("downtime", stopMs)},
            {"uptime", normalisedOf("uptime", recoverMs)},
            {"uptime2", normalisedOf("uptime2", rewindMs)}};
}

constexpr float rewindOffMs = 1.0f;
constexpr float quickMs = 250.0f;
constexpr double engageSeconds = 0.3;
// With stop and recover times of 250 ms: standstill 250 ms after the tape is
// engaged, the end of the reverse run 500 ms after it.
constexpr double standstillSeconds = engageSeconds + 0.25;
constexpr double reverseEndSeconds = engageSeconds + 0.5;
const HostSettings engage{{"detune", 1.0f}};
const HostSettings release{{"detune", 0.0f}};

enum Event : std::size_t
{
    reverseRunEnds,
    reverseRunEndsBeforeTheEngagement,
    reverseRunEndsOnTheInput,
    releaseBeforeStandstillRewindOff,
    releaseAtStandstillRewindOff,
    releaseAfterStandstillRewindOff,
    releaseBeforeStandstillRewindOn,
    releaseAtStandstillRewindOn,
    releaseAfterStandstillRewindOn,
    freezeEnds,
    releaseJustBeforeStandstillRewindOff,
    releaseJustAfterStandstillRewindOff,
    releaseJustAfterStandstillRewindOn,
    looperStartsBeforeStandstill,
    looperStartsAtStandstill,
    looperStartsAfterStandstill
};

const std::vector<TapeEvent>& tapeEvents()
{
    static const std::vector<TapeEvent> events = []
    {
        const auto quick = [](float rewindMs) { return times(quickMs, quickMs, rewindMs); };
        const std::vector<TimedSettings> engaged{{engageSeconds, engage}};
        const auto releasedAt = [&](double seconds) {
            return std::vector<TimedSettings>{{engageSeconds, engage}, {seconds, release}};
        };
        const auto before = standstillSeconds - 0.05, after = standstillSeconds + 0.05;
        const auto looper = joined(quick(quickMs), {{"freeze", 1.0f}});
        constexpr double looperOffStandstill = 0.005;
        // Where the tape still crawls forwards, or already crawls backwards.
        const auto justBefore = standstillSeconds - 0.01, justAfter = standstillSeconds + 0.01;
        return std::vector<TapeEvent>{
            {"the reverse run ends", quick(quickMs), engaged, reverseEndSeconds},
            // A recover time longer than the stop time winds the tape back past
            // the sample the stop began at, 125 ms further.
            {"the reverse run ends before the engagement", times(quickMs, 2.0f * quickMs, quickMs), engaged,
             engageSeconds + 0.75},
            {"the reverse run ends on the input", quick(rewindOffMs), engaged, reverseEndSeconds},
            {"released before standstill, rewind off", quick(rewindOffMs), releasedAt(before), before},
            {"released at standstill, rewind off", quick(rewindOffMs), releasedAt(standstillSeconds),
             standstillSeconds},
            {"released after standstill, rewind off", quick(rewindOffMs), releasedAt(after), after},
            {"released before standstill, rewind on", quick(quickMs), releasedAt(before), before, true},
            {"released at standstill, rewind on", quick(quickMs), releasedAt(standstillSeconds), standstillSeconds,
             true},
            {"released after standstill, rewind on", quick(quickMs), releasedAt(after), after, true},
            {"the freeze ends",
             looper,
             {{engageSeconds, engage}, {standstillSeconds, release}, {engageSeconds + 0.6, {{"freeze", 0.0f}}}},
             engageSeconds + 0.6,
             true},
            {"released just before standstill, rewind off", quick(rewindOffMs), releasedAt(justBefore), justBefore},
            {"released just after standstill, rewind off", quick(rewindOffMs), releasedAt(justAfter), justAfter},
            {"released just after standstill, rewind on", quick(quickMs), releasedAt(justAfter), justAfter, true},
            // With the freeze on, a release hands the output to the looper at
            // the speed reached: a 50th of real speed either side of the
            // standstill, or none.
            {"the looper starts before standstill", looper, releasedAt(standstillSeconds - looperOffStandstill),
             standstillSeconds - looperOffStandstill},
            {"the looper starts at standstill", looper, releasedAt(standstillSeconds), standstillSeconds},
            {"the looper starts after standstill", looper, releasedAt(standstillSeconds + looperOffStandstill),
             standstillSeconds + looperOffStandstill}};
    }();
    return events;
}

class TapeEventBehindANode : public ::testing::TestWithParam<Row>
{
};

TEST_P(TapeEventBehindANode, SoundsAsWithoutTheNode)
{
    static MeasuredRuns runs;
    expectAsWithoutTheNode(runs, GetParam(), tapeEvents());
}

// Every event without a node, and unpulled behind the boost and the low
// shelf, which raise the tone the most; the cut and the high shelf, and the
// default Mix, at the events where the tape does not catch up and at
// standstill. Fully pulled, the events, and the kinds of node at others, where
// the second bank already lets the node vanish (released around standstill,
// where the input fades in beside a tape that stood or crawled, or the tape
// turns round at once from winding backwards: every kind at both Mixes); the
// rest are still to be mended there, the looper's start near standstill among
// them.
std::vector<Row> rows()
{
    constexpr Event someEvents[] = {
        reverseRunEnds, reverseRunEndsOnTheInput,     releaseAtStandstillRewindOff, releaseAtStandstillRewindOn,
        freezeEnds,     looperStartsBeforeStandstill, looperStartsAtStandstill,     looperStartsAfterStandstill};
    constexpr Event pulledEvents[] = {reverseRunEnds,
                                      reverseRunEndsBeforeTheEngagement,
                                      reverseRunEndsOnTheInput,
                                      releaseBeforeStandstillRewindOff,
                                      releaseBeforeStandstillRewindOn,
                                      releaseAtStandstillRewindOn};
    constexpr Event pulledEveryMixEvents[] = {releaseJustBeforeStandstillRewindOff, releaseAtStandstillRewindOff,
                                              releaseJustAfterStandstillRewindOff,  releaseAfterStandstillRewindOff,
                                              releaseJustAfterStandstillRewindOn,   releaseAfterStandstillRewindOn};
    constexpr NodeKind everyKind[] = {NodeKind::peak, NodeKind::cut, NodeKind::lowShelf, NodeKind::highShelf};
    struct PulledKind
    {
        Event event;
        NodeKind kind;
    };
    constexpr PulledKind pulledKinds[] = {{freezeEnds, NodeKind::peak},
                                          {freezeEnds, NodeKind::cut},
                                          {freezeEnds, NodeKind::highShelf}};
    std::vector<Row> table;
    for (std::size_t event = 0; event < tapeEvents().size(); ++event)
    {
        table.push_back({event, std::nullopt, false, true});
        for (const auto kind : {NodeKind::peak, NodeKind::lowShelf})
            table.push_back({event, kind, false, true});
    }
    for (const auto event : someEvents)
    {
        for (const auto kind : {NodeKind::cut, NodeKind::highShelf})
            table.push_back({event, kind, false, true});
        table.push_back({event, NodeKind::peak, false, false});
    }
    for (const auto event : pulledEvents)
    {
        for (const auto kind : everyKind)
            table.push_back({event, kind, true, true});
        for (const auto kind : {NodeKind::peak, NodeKind::lowShelf})
            table.push_back({event, kind, true, false});
    }
    for (const auto& [event, kind] : pulledKinds)
    {
        table.push_back({event, kind, true, true});
        if (kind == NodeKind::peak || kind == NodeKind::lowShelf)
            table.push_back({event, kind, true, false});
    }
    for (const auto event : pulledEveryMixEvents)
        for (const auto kind : everyKind)
            for (const auto fullMix : {true, false})
                table.push_back({event, kind, true, fullMix});
    return table;
}

INSTANTIATE_TEST_SUITE_P(Rows, TapeEventBehindANode, ::testing::ValuesIn(rows()),
                         [](const auto& testInfo)
                         {
                             auto name = nameOf(testInfo.param, tapeEvents());
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });
} // namespace
