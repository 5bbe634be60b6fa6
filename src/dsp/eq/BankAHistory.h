#pragma once

#include "dsp/eq/NodeCourse.h"
#include "parameters/NodeGraphParameters.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorin::node_graph
{
// The settings the audio went through in front of the tape stages: bank A's
// node values as it applied them and the input gain it was heading for, and
// the output gain set for it then.
struct BankAState
{
    std::array<NodeParameters, numNodes> nodes{};
    double inputGain = 1.0;
    // The output gain set for audio through these nodes.
    double outputGain = 1.0;

    // Whether the audio went through the same input gain and nodes.
    bool sameSound(const BankAState& other) const noexcept;
    bool operator==(const BankAState& other) const noexcept;
    bool operator!=(const BankAState& other) const noexcept { return !(*this == other); }
};

// The tone tilt behind the tape as it stood: the gains of its two shelves.
struct ToneSetting
{
    double lowShelfDb = 0.0;
    double highShelfDb = 0.0;

    bool operator==(const ToneSetting& other) const noexcept
    {
        return lowShelfDb == other.lowShelfDb && highShelfDb == other.highShelfDb;
    }
    bool operator!=(const ToneSetting& other) const noexcept { return !(*this == other); }
};

// What the first bank and the gains around it do to the audio from one input
// sample on: each node's course, the settings as they stood, and the course of
// each node's pull (the global pull times its own), which the second bank
// meets the audio with; and the tone tilt set for it then.
struct BankACourse
{
    std::array<NodeCourse, numNodes> nodes{};
    BankAState settings;
    ToneSetting tone;
    std::array<GlideCourse, numNodes> pulls{};
    // The input gain's course towards the one in `settings` (a linear factor).
    GlideCourse inputGain{1.0f, 1.0f, 0};
};

// The first bank's courses, each stamped with the input sample from which it
// applied, so that the stages behind the tape can tell what any sample they
// play went through, however long ago and in whatever order the tape recorded
// it. A new course is kept for each change; changes closer together than the
// ring can hold over the reach asked for share one entry, stamped with the
// earlier one. A look-up older than the oldest entry kept gives that entry.
// Nothing allocates after prepare().
class BankAHistory
{
public:
    struct Entry
    {
        std::int64_t time = std::numeric_limits<std::int64_t>::min();
        BankACourse course;
        // Samples after `time` from which neither a node nor the input gain moves any more.
        std::int32_t settlesAfter = 0;
    };

    // Allocates the ring and empties it.
    void prepare();

    // How far back from the newest input sample look-ups may reach from now
    // on, in samples; sets how close together two changes may be kept.
    void setReach(std::int64_t samples) noexcept;

    // The course that applies from input sample `time` on; times only grow.
    // The first course recorded after prepare() applies to all earlier times too.
    void record(std::int64_t time, const BankACourse& course) noexcept;

    // Entries by age: 0 is the newest, size() - 1 the oldest kept.
    std::size_t size() const noexcept { return count; }
    const Entry& entry(std::size_t age) const noexcept;
    // The input sample at which the entry of `age` gives way to the next
    // newer one; the largest time for the newest.
    std::int64_t endOf(std::size_t age) const noexcept;

    // The age of the entry in effect at input sample `time`; the oldest kept for earlier times.
    std::size_t ageAt(double time) const noexcept;

    const Entry& newest() const noexcept { return entry(0); }

    static constexpr std::size_t capacity = 2048;

private:
    std::vector<Entry> entries;
    std::size_t newestIndex = 0;
    std::size_t count = 0;
    std::int64_t shortestSpacing = 1;
    Entry unprepared;
};
} // namespace quorin::node_graph
