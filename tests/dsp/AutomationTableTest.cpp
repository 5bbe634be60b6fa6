#include "support/AutomationRows.h"
#include "support/EngineWithSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// The engine under a host's automation, measured against runs held still
// (support/AutomationRuns.h): the automation table, the cases found by ear,
// and producers' automation drawn from seeds.
namespace
{
using namespace test::automation;

// One engine on its own parameter state fed the noise; each automation point
// takes effect at its own sample.
class EngineRun
{
public:
    EngineRun(const Settings& settings, const Setup& setup)
        : engine(settings, setup.sampleRate, setup.blockSize)
        , noise(setup.colour)
    {
    }

    template<typename Output>
    void play(size_t length, const Points& points, Output&& output)
    {
        engine.processBlock(
            length, points, [this](int channel, size_t) { return noise.next(channel); }, std::forward<Output>(output));
    }

private:
    test::EngineWithSettings engine;
    test::levels::Noise noise;
};

class AutomationTable : public ::testing::TestWithParam<AutomationCase>
{
};

TEST_P(AutomationTable, KeepsTheLevelTheSettingsGive)
{
    expectWithinLimits<EngineRun>(GetParam());
}

const auto nameOfCase = [](const auto& testInfo) { return testNameOf(testInfo.param.name); };

INSTANTIATE_TEST_SUITE_P(Table, AutomationTable, ::testing::ValuesIn(automationTable()), nameOfCase);
INSTANTIATE_TEST_SUITE_P(Reported, AutomationTable, ::testing::ValuesIn(reportedCases()), nameOfCase);

class ProducerAutomation : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(ProducerAutomation, StaysWithinTheHeldLevelsOfTheValuesPassed)
{
    const auto c = producerAutomation(GetParam());
    SCOPED_TRACE("settings: " + test::musical::describe(c.scene.settings) +
                 "\nfrom: " + test::musical::describe(c.automation.path.low) +
                 "\nto: " + test::musical::describe(c.automation.path.high));
    expectWithinLimits<EngineRun>(c);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProducerAutomation,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u));
} // namespace
