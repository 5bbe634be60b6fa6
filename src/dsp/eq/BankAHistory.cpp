#include "dsp/eq/BankAHistory.h"

#include <algorithm>
#include <limits>

namespace quorin::node_graph
{
namespace
{
bool sameNode(const NodeParameters& a, const NodeParameters& b) noexcept
{
    return a.frequency == b.frequency && a.quality == b.quality && a.gain == b.gain && a.type == b.type &&
           a.bypass == b.bypass;
}
} // namespace

bool BankAState::sameSound(const BankAState& other) const noexcept
{
    return inputGain == other.inputGain && std::equal(nodes.begin(), nodes.end(), other.nodes.begin(), sameNode);
}

bool BankAState::operator==(const BankAState& other) const noexcept
{
    return outputGain == other.outputGain && sameSound(other);
}

void BankAHistory::prepare(std::int64_t spanSamples)
{
    entries.resize(capacity);
    const auto span = std::max<std::int64_t>(1, spanSamples);
    const auto spacings = static_cast<std::int64_t>(capacity - 1);
    shortestSpacing = std::max<std::int64_t>(1, (span + spacings - 1) / spacings);
    newest = 0;
    count = 0;
}

void BankAHistory::record(std::int64_t time, const BankAState& state) noexcept
{
    if (entries.empty())
        return;

    // The first state after preparation stands for all audio before it too.
    if (count == 0)
    {
        entries[newest] = {std::numeric_limits<std::int64_t>::min(), state};
        count = 1;
        return;
    }

    auto& last = entries[newest];
    if (state == last.state)
        return;

    // Too close to the last change to keep both over the whole span: the newer values take its place.
    if (count > 1 && time - last.time < shortestSpacing)
    {
        last.state = state;
        return;
    }

    newest = (newest + 1) % entries.size();
    entries[newest] = {time, state};
    count = std::min(count + 1, entries.size());
}

const BankAHistory::Entry& BankAHistory::entry(size_t age) const noexcept
{
    return entries[(newest + entries.size() - age) % entries.size()];
}

size_t BankAHistory::ageAt(std::int64_t time) const noexcept
{
    // Entries grow in time towards the newest: find the youngest age whose entry is not after `time`.
    size_t low = 0;
    size_t high = count - 1;
    if (entry(high).time > time)
        return high;
    while (low < high)
    {
        const auto middle = (low + high) / 2;
        if (entry(middle).time <= time)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

const BankAState& BankAHistory::at(std::int64_t time) const noexcept
{
    return count == 0 ? unprepared : entry(ageAt(time)).state;
}

const BankAState& BankAHistory::newestState() const noexcept
{
    return count > 0 ? entries[newest].state : unprepared;
}

std::int64_t BankAHistory::newestTime() const noexcept
{
    return count > 0 ? entries[newest].time : 0;
}
} // namespace quorin::node_graph
