#pragma once

#include "parameters/NodeGraphParameters.h"

#include <array>
#include <cstdint>
#include <vector>

namespace quorin::node_graph
{
// What the audio went through in front of the tape stages: bank A's node
// values as it applied them and the input gain it was heading for, and the
// output gain set for it then.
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

// The recent bank-A states, each stamped with the input sample from which it
// applied, so that the stages behind the tape can look up what the audio they
// play now went through: the tape, the vibratos and the Doubler may hand on
// audio recorded seconds ago. Only changes are kept, in a ring sized by
// prepare() for the longest delay; changes closer together than the ring can
// hold over that span share one entry, stamped with the earlier one. A look-up
// older than the oldest entry kept gives that entry. Nothing allocates after
// prepare().
class BankAHistory
{
public:
    // Room for `spanSamples` of history, emptied.
    void prepare(std::int64_t spanSamples);

    // The state that applies from input sample `time` on; times only grow. The
    // first state recorded after prepare() applies to all earlier times too.
    void record(std::int64_t time, const BankAState& state) noexcept;

    // The state the audio recorded at input sample `time` went through.
    const BankAState& at(std::int64_t time) const noexcept;

    // Calls `visit` with every state the audio recorded from input sample
    // `from` to `to` went through, oldest first.
    template<typename Visit>
    void forEachBetween(std::int64_t from, std::int64_t to, Visit&& visit) const
    {
        if (count == 0)
        {
            visit(unprepared);
            return;
        }
        for (auto age = ageAt(from);; --age)
        {
            visit(entry(age).state);
            if (age == 0 || entry(age - 1).time > to)
                return;
        }
    }

    // The newest state recorded.
    const BankAState& newestState() const noexcept;

    // The input sample from which the newest state applies.
    std::int64_t newestTime() const noexcept;

private:
    struct Entry
    {
        std::int64_t time = 0;
        BankAState state;
    };

    const Entry& entry(size_t age) const noexcept;
    // The age of the entry in effect at `time`; the oldest kept for earlier times.
    size_t ageAt(std::int64_t time) const noexcept;

    static constexpr size_t capacity = 4096;
    std::vector<Entry> entries;
    size_t newest = 0;
    size_t count = 0;
    std::int64_t shortestSpacing = 1;
    BankAState unprepared;
};
} // namespace quorin::node_graph
