#include "dsp/eq/BankAHistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The first bank's states by input sample, as the second bank looks them up.
namespace
{
using namespace quorin::node_graph;

BankAState stateWithGain(float decibels)
{
    BankAState state;
    state.nodes[2].gain = decibels;
    return state;
}

float gainAt(const BankAHistory& history, std::int64_t time)
{
    return history.at(time).nodes[2].gain;
}

TEST(BankAHistoryTest, LooksUpTheStateEachSampleWentThrough)
{
    BankAHistory history;
    history.prepare(48000);
    history.record(0, stateWithGain(0.0f));
    history.record(1000, stateWithGain(6.0f));
    history.record(1000, stateWithGain(6.0f)); // unchanged: nothing new kept
    history.record(5000, stateWithGain(-3.0f));

    const struct
    {
        std::int64_t time;
        float gain;
    } cases[] = {{-100000, 0.0f}, {0, 0.0f}, {999, 0.0f}, {1000, 6.0f}, {4999, 6.0f}, {5000, -3.0f}, {90000, -3.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(gainAt(history, c.time), c.gain) << "at " << c.time;
    EXPECT_EQ(history.newestTime(), 5000);
}

// Audio drawn from a stretch of the tape went through every state in effect
// over that stretch: the one in effect at its start and each one after, up to its end.
TEST(BankAHistoryTest, VisitsEveryStateInEffectOverAStretch)
{
    BankAHistory history;
    history.prepare(48000);
    history.record(0, stateWithGain(0.0f));
    history.record(1000, stateWithGain(6.0f));
    history.record(5000, stateWithGain(-3.0f));

    const struct
    {
        std::int64_t from, to;
        std::vector<float> gains;
    } cases[] = {{-100000, -50000, {0.0f}},        {0, 999, {0.0f}},     {500, 1000, {0.0f, 6.0f}},
                 {999, 6000, {0.0f, 6.0f, -3.0f}}, {1000, 4999, {6.0f}}, {5000, 90000, {-3.0f}}};
    for (const auto& c : cases)
    {
        std::vector<float> visited;
        history.forEachBetween(c.from, c.to, [&](const BankAState& state) { visited.push_back(state.nodes[2].gain); });
        EXPECT_EQ(visited, c.gains) << "from " << c.from << " to " << c.to;
    }
}

// However fast the changes come, the ring keeps the whole span it was
// prepared for: changes closer than it can hold share an entry, the newer
// values in place of the older ones, and none of the span is lost.
TEST(BankAHistoryTest, KeepsItsWholeSpanInBoundedMemoryUnderEveryBlockChanging)
{
    constexpr std::int64_t span = 20 * 48000;
    BankAHistory history;
    history.prepare(span);
    constexpr std::int64_t block = 32;
    for (std::int64_t time = 0; time < 2 * span; time += block)
        history.record(time, stateWithGain(static_cast<float>(time % 1000)));

    const auto newest = 2 * span - block;
    EXPECT_EQ(gainAt(history, newest), static_cast<float>(newest % 1000));
    // A sample one span back is still found within the ring's spacing of its own block.
    const auto spanAgo = newest - span;
    const auto found = gainAt(history, spanAgo);
    const auto spacing = span / 4000 + block;
    bool nearby = false;
    for (auto time = spanAgo - spacing; time <= spanAgo + spacing; time += block)
        nearby = nearby || found == static_cast<float>((time - time % block) % 1000);
    EXPECT_TRUE(nearby) << "found " << found;
}
} // namespace
