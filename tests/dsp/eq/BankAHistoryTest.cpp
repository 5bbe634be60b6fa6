#include "dsp/eq/BankAHistory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The first bank's courses by input sample, as the second bank looks them up.
namespace
{
using namespace quorin::node_graph;

BankACourse courseWithGain(float decibels)
{
    BankACourse course;
    course.settings.nodes[2].gain = decibels;
    course.nodes[2] = NodeCourse::restingAt(sFilterTypesEnum::peak, 1000.0, 1.0, decibels);
    return course;
}

float gainAt(const BankAHistory& history, double time)
{
    return history.entry(history.ageAt(time)).course.settings.nodes[2].gain;
}

TEST(BankAHistoryTest, LooksUpTheCourseEachSampleWentThrough)
{
    BankAHistory history;
    history.prepare();
    history.record(0, courseWithGain(0.0f));
    history.record(1000, courseWithGain(6.0f));
    history.record(5000, courseWithGain(-3.0f));

    const struct
    {
        double time;
        float gain;
    } cases[] = {{-100000.0, 0.0f}, {0.0, 0.0f},     {999.5, 0.0f},  {1000.0, 6.0f},
                 {4999.0, 6.0f},    {5000.0, -3.0f}, {9.0e9, -3.0f}, {-1.0e18, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(gainAt(history, c.time), c.gain) << "at " << c.time;
    EXPECT_EQ(history.newest().time, 5000);
    EXPECT_EQ(history.endOf(1), 5000);
    EXPECT_EQ(history.endOf(0), std::numeric_limits<std::int64_t>::max());
}

// However fast the changes come, the ring keeps the whole reach asked of it:
// changes closer than it can hold share an entry, the newer course in place
// of the older one, and none of the reach is lost. With a short reach (the
// tape at rest) every block's change is kept.
TEST(BankAHistoryTest, KeepsItsWholeReachInBoundedMemoryUnderEveryBlockChanging)
{
    constexpr std::int64_t block = 32;
    const struct
    {
        std::int64_t reach;
        bool everyBlockKept;
    } cases[] = {{20 * 48000, false}, {4800, true}};
    for (const auto& c : cases)
    {
        BankAHistory history;
        history.prepare();
        history.setReach(c.reach);
        for (std::int64_t time = 0; time < 2 * c.reach; time += block)
            history.record(time, courseWithGain(static_cast<float>(time % 1000)));

        const auto newest = 2 * c.reach - block;
        EXPECT_EQ(gainAt(history, static_cast<double>(newest)), static_cast<float>(newest % 1000));
        // A sample a whole reach back is still found within the ring's spacing of its own block.
        const auto reachAgo = newest - c.reach;
        const auto found = gainAt(history, static_cast<double>(reachAgo));
        const auto spacing = c.everyBlockKept ? 0 : c.reach / 2000 + block;
        bool nearby = false;
        for (auto time = reachAgo - spacing; time <= reachAgo + spacing; time += block)
            nearby = nearby || found == static_cast<float>((time - time % block) % 1000);
        EXPECT_TRUE(nearby) << "reach " << c.reach << ": found " << found;
    }
}
} // namespace
