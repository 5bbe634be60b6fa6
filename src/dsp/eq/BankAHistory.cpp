/*
 * Keeps a fixed ring of bank A courses, each stamped with the input sample it applies from, and
 * answers which course was in effect at a given sample. prepare allocates the ring, and setReach
 * sets the shortest spacing kept between changes. record appends a course or merges it into the
 * newest entry, while entry, endOf and ageAt read the ring back by age.
 */
#include "dsp/eq/BankAHistory.h"

#include <algorithm>
#include <cmath>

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
    // The output gain is left out here; operator== adds it.
    return inputGain == other.inputGain && std::equal(nodes.begin(), nodes.end(), other.nodes.begin(), sameNode);
}

bool BankAState::operator==(const BankAState& other) const noexcept
{
    return outputGain == other.outputGain && sameSound(other);
}

void BankAHistory::prepare()
{
    entries.resize(capacity);
    newestIndex = 0;
    count = 0;
    shortestSpacing = 1;
}

void BankAHistory::setReach(std::int64_t samples) noexcept
{
    const auto reach = std::max<std::int64_t>(1, samples);
    const auto spacings = static_cast<std::int64_t>(capacity - 1);
    // Rounds reach / 2047 up so that 2047 gaps span the reach. A reach of 48000 gives 24, since
    // 2047 × 23 falls short; any reach up to 2047 gives 1.
    shortestSpacing = std::max<std::int64_t>(1, (reach + spacings - 1) / spacings);
}

void BankAHistory::record(std::int64_t time, const BankACourse& course) noexcept
{
    if (entries.empty())
        return;

    auto settles = course.inputGain.arrivesAfter();
    for (const auto& node : course.nodes)
        settles = std::max(settles, node.settlesAfter());
    for (const auto& pull : course.pulls)
        settles = std::max(settles, pull.arrivesAfter());

    // The first course after preparation stands for all audio before it too.
    if (count == 0)
    {
        // Stamped with the lowest time, so that ageAt finds it for any earlier sample.
        entries[newestIndex] = {std::numeric_limits<std::int64_t>::min(), course, settles};
        count = 1;
        return;
    }

    // Too close to the last change to keep both over the whole reach: the newer course takes its place.
    auto& last = entries[newestIndex];
    // The count > 1 test keeps the first real change apart from the lowest-stamped entry, and
    // avoids computing time - last.time against that stamp.
    if (count > 1 && time - last.time < shortestSpacing)
    {
        last.course = course;
        last.settlesAfter = settles;
        return;
    }

    // Once the ring is full, this overwrites the oldest entry and count stays at capacity.
    newestIndex = (newestIndex + 1) % entries.size();
    entries[newestIndex] = {time, course, settles};
    count = std::min(count + 1, entries.size());
}

const BankAHistory::Entry& BankAHistory::entry(std::size_t age) const noexcept
{
    if (count == 0)
        return unprepared;
    // Adding entries.size() keeps the unsigned index from wrapping, and ages beyond the oldest are
    // clamped to it. For example, newestIndex 1 and age 3 give (1 + 2048 - 3) % 2048 = 2046.
    return entries[(newestIndex + entries.size() - std::min(age, count - 1)) % entries.size()];
}

std::int64_t BankAHistory::endOf(std::size_t age) const noexcept
{
    return age == 0 || count == 0 ? std::numeric_limits<std::int64_t>::max() : entry(age - 1).time;
}

std::size_t BankAHistory::ageAt(double time) const noexcept
{
    if (count == 0)
        return 0;

    // Entries grow in time towards the newest: find the youngest age whose entry is not after `time`.
    std::size_t low = 0;
    std::size_t high = count - 1;
    // If even the oldest entry starts after `time`, the oldest is the answer; otherwise the search
    // below has a true end at high. With stamps 300, 200, 100 for ages 0..2, a time of 250 gives
    // age 1.
    if (static_cast<double>(entry(high).time) > time)
        return high;
    while (low < high)
    {
        const auto middle = (low + high) / 2;
        if (static_cast<double>(entry(middle).time) <= time)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}
} // namespace quorin::node_graph
