#include "dsp/eq/RestingCourses.h"
#include "dsp/eq/SettingsBound.h"

#include <benchmark/benchmark.h>

#include <array>

namespace
{
using namespace quorin::node_graph;

constexpr double sampleRate = 48000.0;

// Six busy nodes: a high-pass, two shelves and three peaks.
std::array<NodeParameters, numNodes> busyNodes(float movedFrequency)
{
    return {{{40.0f, 0.7f, 0.0f, static_cast<int>(sFilterTypesEnum::highPass), false},
             {120.0f, 0.8f, 6.0f, static_cast<int>(sFilterTypesEnum::lowShelf), false},
             {movedFrequency, 4.0f, 9.0f, static_cast<int>(sFilterTypesEnum::peak), false},
             {1900.0f, 2.0f, -7.0f, static_cast<int>(sFilterTypesEnum::peak), false},
             {5200.0f, 5.0f, 12.0f, static_cast<int>(sFilterTypesEnum::peak), false},
             {9000.0f, 0.7f, -4.0f, static_cast<int>(sFilterTypesEnum::highShelf), false}}};
}

// A frequency that differs on every call, as under dense automation of node 2.
struct MovingFrequency
{
    float value = 400.0f;
    float next() noexcept
    {
        value = value > 800.0f ? 400.0f : value * 1.01f;
        return value;
    }
};

SettingsBound::Pulls pullsOf(double pull)
{
    SettingsBound::Pulls pulls;
    pulls.fill(pull);
    return pulls;
}

// Audio recorded under a setting the bound has not seen yet, every call: each
// change of a node is a new history entry (a host writing a point per change).
void BM_SettingsBoundShareForNewRecording(benchmark::State& state)
{
    SettingsBound bound;
    bound.prepare(sampleRate);
    bound.setPresent(test::restingCourse(busyNodes(600.0f), 0.3), pullsOf(1.0));
    MovingFrequency frequency;

    for (auto _ : state)
    {
        const auto course = test::restingCourse(busyNodes(frequency.next()), 0.5);
        const auto recorded = test::restingRecord(course);
        benchmark::DoNotOptimize(bound.shareFor(recorded, test::answersFor(recorded, 1.0)));
    }
}
BENCHMARK(BM_SettingsBoundShareForNewRecording);

// The same recording asked again at a speed that wow moves on every call.
void BM_SettingsBoundShareForNewSpeed(benchmark::State& state)
{
    SettingsBound bound;
    bound.prepare(sampleRate);
    bound.setPresent(test::restingCourse(busyNodes(600.0f), 0.3), pullsOf(1.0));
    const auto course = test::restingCourse(busyNodes(500.0f), 0.5);
    auto speed = 0.97;

    for (auto _ : state)
    {
        speed = speed > 1.03 ? 0.97 : speed + 1.0e-4;
        const auto recorded = test::restingRecord(course, speed);
        benchmark::DoNotOptimize(bound.shareFor(recorded, test::answersFor(recorded, 1.0)));
    }
}
BENCHMARK(BM_SettingsBoundShareForNewSpeed);

// A new present setting alone.
void BM_SettingsBoundSetPresent(benchmark::State& state)
{
    SettingsBound bound;
    bound.prepare(sampleRate);
    MovingFrequency frequency;

    for (auto _ : state)
    {
        const auto present = test::restingCourse(busyNodes(frequency.next()), 1.0);
        bound.setPresent(present, pullsOf(1.0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SettingsBoundSetPresent);

// What a change of the present costs a block: the new present, then the share
// of audio still on its way from a recording the bound has seen before.
void BM_SettingsBoundNewPresentThenShare(benchmark::State& state)
{
    SettingsBound bound;
    bound.prepare(sampleRate);
    const auto course = test::restingCourse(busyNodes(500.0f), 0.5);
    const auto recorded = test::restingRecord(course);
    const auto answers = test::answersFor(recorded, 1.0);
    MovingFrequency frequency;

    for (auto _ : state)
    {
        bound.setPresent(test::restingCourse(busyNodes(frequency.next()), 1.0), pullsOf(1.0));
        benchmark::DoNotOptimize(bound.shareFor(recorded, answers));
    }
}
BENCHMARK(BM_SettingsBoundNewPresentThenShare);

// Only the output gain automated: the curves stand, only the gains move.
void BM_SettingsBoundOutputGainAutomated(benchmark::State& state)
{
    SettingsBound bound;
    bound.prepare(sampleRate);
    auto outputGain = 0.5;

    for (auto _ : state)
    {
        outputGain = outputGain > 2.0 ? 0.5 : outputGain * 1.01;
        const auto present = test::restingCourse(busyNodes(600.0f), 1.0, 1.0, outputGain);
        const auto course = test::restingCourse(busyNodes(600.0f), 0.5, 1.0, outputGain / 1.01);
        bound.setPresent(present, pullsOf(1.0));
        const auto recorded = test::restingRecord(course);
        benchmark::DoNotOptimize(bound.shareFor(recorded, test::answersFor(recorded, 1.0)));
    }
}
BENCHMARK(BM_SettingsBoundOutputGainAutomated);
} // namespace
