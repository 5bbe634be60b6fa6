/*
 * Checks how AudioDeviceWatch turns a device's prepare, block and release calls, seen through
 * polls of a millisecond clock, into a state of running, stopped or noUsableRate. Each story is a
 * list of Steps: `happen` applies the step's event to a fresh watch, then `poll` at the step's
 * time must return the expected state. The last test checks a clock that wraps past its maximum.
 */
#include "plugin/AudioDeviceWatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace
{
using quorin::AudioDeviceWatch;
using State = AudioDeviceWatch::State;
// The quiet time after which a poll reports stopped: in the first story a block seen at the poll
// at 10 still reads running at 10 + limit and stopped one millisecond later.
constexpr auto limit = AudioDeviceWatch::quietLimitMs;

// What a device does to the processor, one step of a story, and what the window then hears.
struct Step
{
    enum class Event
    {
        nothing,
        prepare,           // at a usable rate, 512-sample blocks at 48 kHz
        prepareLongBlocks, // 24000-sample blocks at 48 kHz: half a second each
        prepareUnusable,   // a rate the processor cannot run at
        preparedBlock,
        unpreparedBlock,
        releaseByTheUser,   // on the message thread
        releaseByTheDevice, // from the device's own thread
    };

    Event event;
    juce::uint32 atMs; // when the window polls after it
    // The state `poll(atMs)` must return after this step's event.
    State expected;
};

// Maps each event onto the watch's calls; an unpreparedBlock passes true to blockArrived, a
// preparedBlock false.
void happen(AudioDeviceWatch& watch, Step::Event event)
{
    switch (event)
    {
        case Step::Event::nothing:
            break;
        case Step::Event::prepare:
            watch.prepared(48000.0, 512, true);
            break;
        case Step::Event::prepareLongBlocks:
            watch.prepared(48000.0, 24000, true);
            break;
        case Step::Event::prepareUnusable:
            watch.prepared(0.0, 512, false);
            break;
        case Step::Event::preparedBlock:
            watch.blockArrived(false);
            break;
        case Step::Event::unpreparedBlock:
            watch.blockArrived(true);
            break;
        case Step::Event::releaseByTheUser:
            watch.released();
            break;
        case Step::Event::releaseByTheDevice:
            // Joining the thread at once keeps the step in order. The call still comes from a
            // thread other than the test's, and the stories expect stopped here but running after
            // releaseByTheUser.
            std::thread([&] { watch.released(); }).join();
            break;
    }
}

TEST(AudioDeviceWatch, TellsADeviceThatStopsOfItselfFromOneThatRunsOrThatTheUserStops)
{
    using E = Step::Event;
    // Worked case for long blocks: 24000 samples at 48 kHz last 500 ms, so four blocks take 2000
    // ms. With the block seen at 10, the watch still runs at 2010 and stops at 2011.
    const std::pair<const char*, std::vector<Step>> stories[] = {
        {"plays, goes quiet, plays again",
         {{E::prepare, 0, State::running},
          {E::preparedBlock, 10, State::running},
          {E::nothing, 10 + limit, State::running},
          {E::nothing, 11 + limit, State::stopped},
          {E::preparedBlock, 12 + limit, State::running}}},
        {"never delivers a block", {{E::prepare, 0, State::running}, {E::nothing, limit + 1, State::stopped}}},
        {"long blocks may take four blocks' time",
         {{E::prepareLongBlocks, 0, State::running},
          {E::preparedBlock, 10, State::running},
          {E::nothing, 2010, State::running},
          {E::nothing, 2011, State::stopped}}},
        {"closed from the device's thread",
         {{E::prepare, 0, State::running},
          {E::preparedBlock, 10, State::running},
          {E::releaseByTheDevice, 20, State::stopped},
          {E::prepare, 30, State::running},
          {E::preparedBlock, 40, State::running}}},
        {"closed by the user",
         {{E::prepare, 0, State::running},
          {E::preparedBlock, 10, State::running},
          {E::releaseByTheUser, 20, State::running},
          {E::nothing, 20 + 10 * limit, State::running}}},
        {"no usable rate, then gone quiet",
         {{E::prepareUnusable, 0, State::running},
          {E::unpreparedBlock, 10, State::noUsableRate},
          {E::nothing, 10 + limit, State::noUsableRate},
          {E::nothing, 11 + limit, State::stopped},
          {E::prepare, 12 + limit, State::running},
          {E::preparedBlock, 20 + limit, State::running}}},
        {"no usable rate, then closed by the user",
         {{E::unpreparedBlock, 0, State::noUsableRate},
          {E::releaseByTheUser, 10, State::running},
          {E::nothing, 10 + 10 * limit, State::running}}},
    };

    for (const auto& [story, steps] : stories)
    {
        SCOPED_TRACE(story);
        AudioDeviceWatch watch;
        for (size_t i = 0; i < steps.size(); ++i)
        {
            happen(watch, steps[i].event);
            // The step index tells which step of the traced story failed.
            EXPECT_EQ(watch.poll(steps[i].atMs), steps[i].expected) << "step " << i;
        }
    }
}

// The millisecond counter wraps after 49 days; a device that plays across the wrap still runs.
TEST(AudioDeviceWatch, ACounterThatWrapsIsNoStop)
{
    AudioDeviceWatch watch;
    // 100 below the largest uint32, so nearTheEnd + 200 wraps to 99 and the later poll times are
    // small numbers.
    const auto nearTheEnd = std::numeric_limits<juce::uint32>::max() - 100;
    watch.prepared(48000.0, 512, true);
    watch.blockArrived(false);
    EXPECT_EQ(watch.poll(nearTheEnd), State::running);
    watch.blockArrived(false);
    EXPECT_EQ(watch.poll(nearTheEnd + 200), State::running);
    EXPECT_EQ(watch.poll(nearTheEnd + 200 + limit + 1), State::stopped);
}
} // namespace
