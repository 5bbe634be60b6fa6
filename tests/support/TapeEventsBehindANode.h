#pragma once

// The tape's own events (the reverse run ending, a release with the rewind
// off or on, the end of a freeze) heard through an equaliser node between the
// two banks, on a tone: a click shows on a sine where noise hides it. Each
// run plays a 220 Hz sine at -12 dBFS in both channels through the engine,
// the node's settings and the tape's timeline given, and measures both
// channels: the largest step from one sample to the next while the sound is
// steady before the tape moves and around the event, and the peak over the
// 100 ms after it. Runs with and without the node are compared: a fully
// pulled node is absent, an unpulled one steps no harder at the event than in
// its own steady sound.

#include "support/EngineWithSettings.h"
#include "support/LevelChanges.h"
#include "support/MusicalSettings.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace test::tape_events
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double toneHz = 220.0;
// The tone is steady over this span, before the tape moves.
constexpr double steadyFromSeconds = 0.15, steadyUntilSeconds = 0.29;
// Steps are sought from a little before the event (the engine's own latency
// aside) to this long after it; the peak over the first 100 ms after it.
constexpr double stepsBeforeSeconds = 0.01, stepsAfterSeconds = 0.3;
constexpr double peakAfterSeconds = 0.1;

struct TimedSettings
{
    double atSeconds;
    HostSettings settings;
};

// A tape event: the tape's settings from the start, its moves, and when the event is heard.
struct TapeEvent
{
    std::string name;
    HostSettings tape;
    std::vector<TimedSettings> moves;
    double atSeconds;
    // Whether the tape catches up faster than real time after the event: the
    // tone then plays higher, and steps further from one sample to the next.
    bool catchesUp = false;
};

struct Measured
{
    double steadyStep = 0.0;
    double eventStep = 0.0;
    double peakDb = -300.0;

    friend std::ostream& operator<<(std::ostream& out, const Measured& m)
    {
        return out << "steady step " << m.steadyStep << ", step at the event " << m.eventStep << " ("
                   << m.eventStep / m.steadyStep << " times), peak after it " << m.peakDb << " dBFS";
    }
};

// Plays the event over the tone with `settings` (the event's tape settings on top) and measures it.
inline Measured measure(const HostSettings& settings, const TapeEvent& event)
{
    EngineWithSettings engine(joined(settings, event.tape), sampleRate, blockSize);
    const auto sampleAt = [](double seconds) { return static_cast<size_t>(std::llround(seconds * sampleRate)); };
    const auto steady = std::make_pair(sampleAt(steadyFromSeconds), sampleAt(steadyUntilSeconds));
    const auto around =
        std::make_pair(sampleAt(event.atSeconds - stepsBeforeSeconds), sampleAt(event.atSeconds + stepsAfterSeconds));
    const auto afterwards = std::make_pair(sampleAt(event.atSeconds), sampleAt(event.atSeconds + peakAfterSeconds));
    const auto end = around.second;

    Measured measured;
    double peak = 0.0, lastLeft = 0.0, lastRight = 0.0;
    size_t n = 0;
    const auto within = [&n](const std::pair<size_t, size_t>& span) { return n > span.first && n < span.second; };
    const auto output = [&](double left, double right)
    {
        const auto step = std::max(std::abs(left - lastLeft), std::abs(right - lastRight));
        if (within(steady))
            measured.steadyStep = std::max(measured.steadyStep, step);
        if (within(around))
            measured.eventStep = std::max(measured.eventStep, step);
        if (within(afterwards))
            peak = std::max({peak, std::abs(left), std::abs(right)});
        lastLeft = left;
        lastRight = right;
        ++n;
    };
    const auto tone = [](size_t index)
    {
        return levels::noisePeak *
               std::sin(2.0 * juce::MathConstants<double>::pi * toneHz * static_cast<double>(index) / sampleRate);
    };

    // Each move at its own sample, the blocks cut there, as a host that
    // delivers its points there would have it.
    auto next = event.moves.begin();
    size_t done = 0;
    while (done < end)
    {
        for (; next != event.moves.end() && sampleAt(next->atSeconds) <= done; ++next)
            engine.apply(next->settings);
        auto length = std::min(static_cast<size_t>(blockSize) - done % blockSize, end - done);
        if (next != event.moves.end())
            length = std::min(length, sampleAt(next->atSeconds) - done);
        engine.processBlock(
            length, [&](int, size_t i) { return tone(done + i); }, output);
        done += length;
    }
    measured.peakDb = 20.0 * std::log10(std::max(peak, 1.0e-15));
    return measured;
}

// Measures each run once: the runs without a node are the reference of many rows.
class MeasuredRuns
{
public:
    const Measured& of(const HostSettings& settings, const TapeEvent& event)
    {
        auto key = event.name;
        for (const auto& [id, value] : settings)
            key += "|" + id + "=" + std::to_string(value);
        auto found = runs.find(key);
        if (found == runs.end())
            found = runs.emplace(key, measure(settings, event)).first;
        return found->second;
    }

private:
    std::map<std::string, Measured> runs;
};

// Node 2 as the equaliser's kinds of shelf and peak (+-12 dB), at its default frequency of 350 Hz.
enum class NodeKind
{
    peak,
    cut,
    lowShelf,
    highShelf
};

inline const char* nameOf(NodeKind kind)
{
    switch (kind)
    {
        case NodeKind::peak:
            return "peak";
        case NodeKind::cut:
            return "cut";
        case NodeKind::lowShelf:
            return "low shelf";
        case NodeKind::highShelf:
            return "high shelf";
    }
    return "";
}

inline HostSettings settingsOf(NodeKind kind)
{
    constexpr float lowShelf = 0.25f, peak = 0.5f, highShelf = 0.75f;
    constexpr float plus12Db = 0.75f, minus12Db = 0.25f;
    const auto node = [](float type, float gain) -> HostSettings {
        return {{"filterType2", type}, {"filterGain2", gain}};
    };
    switch (kind)
    {
        case NodeKind::peak:
            return node(peak, plus12Db);
        case NodeKind::cut:
            return node(peak, minus12Db);
        case NodeKind::lowShelf:
            return node(lowShelf, plus12Db);
        case NodeKind::highShelf:
            return node(highShelf, plus12Db);
    }
    return {};
}

// How much harder than the same event without the node a fully pulled node
// may step, and how far its peak may lie from that run's; how much harder than
// its own steady sound an unpulled node may step at an event (where the tape
// catches up, against the same rise without the node).
constexpr double pulledStepRatio = 1.5;
constexpr double pulledPeakDb = 1.5;
constexpr double ownStepRatio = 1.3;

struct Row
{
    std::size_t event;
    // No node at all where not given.
    std::optional<NodeKind> node;
    bool pulled;
    bool fullMix;
};

inline HostSettings settingsOf(const Row& row)
{
    HostSettings settings{{"pull", row.pulled ? 1.0f : 0.0f}};
    if (row.fullMix)
        settings.emplace_back("mix", 1.0f);
    if (row.node)
        settings = joined(settings, settingsOf(*row.node));
    return settings;
}

// The same run without the node, whatever the pull: without a node the pull changes nothing.
inline HostSettings referenceOf(const Row& row)
{
    return row.fullMix ? HostSettings{{"mix", 1.0f}} : HostSettings{};
}

inline std::string nameOf(const Row& row, const std::vector<TapeEvent>& events)
{
    return events[row.event].name + ", " + (row.node ? nameOf(*row.node) : "no node") + ", " +
           (row.pulled ? "pulled" : "unpulled") + ", mix " + (row.fullMix ? "1" : "default");
}

// Checks a row against the same event without the node: a pulled node leaves
// no trace, an unpulled one steps no harder than its steady sound. Without a
// node the event steps no harder than the steady tone, where the tape does not
// catch up.
inline void expectAsWithoutTheNode(MeasuredRuns& runs, const Row& row, const std::vector<TapeEvent>& events)
{
    const auto& event = events[row.event];
    const auto& with = runs.of(settingsOf(row), event);
    const auto& without = runs.of(referenceOf(row), event);
    const auto name = nameOf(row, events);
    ::testing::Test::RecordProperty("step against without the node",
                                    std::to_string(with.eventStep / without.eventStep));
    ::testing::Test::RecordProperty("peak against without the node", std::to_string(with.peakDb - without.peakDb));
    const auto withoutRise = without.eventStep / without.steadyStep;
    if (!row.node)
    {
        if (!event.catchesUp)
        {
            EXPECT_LE(withoutRise, ownStepRatio) << name << ": " << without;
        }
        return;
    }
    if (row.pulled)
    {
        EXPECT_LE(with.eventStep, pulledStepRatio * without.eventStep)
            << name << ": " << with << "; without: " << without;
        EXPECT_NEAR(with.peakDb, without.peakDb, pulledPeakDb) << name << ": " << with << "; without: " << without;
        return;
    }
    const auto allowedRise = ownStepRatio * (event.catchesUp ? std::max(1.0, withoutRise) : 1.0);
    EXPECT_LE(with.eventStep, allowedRise * with.steadyStep) << name << ": " << with << "; without: " << without;
}
} // namespace test::tape_events
