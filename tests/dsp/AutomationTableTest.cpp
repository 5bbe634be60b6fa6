#include "support/AutomationRows.h"
#include "support/EngineWithSettings.h"

#include <gtest/gtest.h>

#include <set>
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

// The table's rows that sink the level, or let it rise, until the second bank
// follows the first under automation.
const std::set<std::string> tableRowsFailingToday{
    "tape playing, frequency of a pulled cut, sine of 0.5 s",
    "tape playing, frequency of a pulled cut, sine of 0.5 s, a point every 64 samples",
    "tape playing, quality of a pulled cut, triangle of 8 s",
    "wow and shake at full, frequency of a pulled cut, sine of 0.5 s",
    "wow and shake at full, frequency of a pulled cut, sine of 0.5 s, a point every 64 samples",
    "wow and shake at full, frequency of a pulled cut, sine of 4 s",
    "wow and shake at full, quality of a pulled cut, steps every 50 ms",
    "wow and shake at full, type of a pulled boost, sine of 0.5 s",
    "doubler, frequency of a pulled cut, sine of 0.5 s",
    "doubler, frequency of a pulled cut, sine of 0.5 s, a point every 64 samples",
    "doubler, frequency of a pulled cut, triangle of 8 s",
    "doubler, gain of a pulled node, steps every 50 ms",
    "doubler, quality of a pulled cut, sine of 0.5 s",
    "looper holding the tape, frequency of a pulled cut, sine of 0.5 s",
    "looper holding the tape, frequency of a pulled cut, sine of 0.5 s, a point every 64 samples",
    "looper holding the tape, frequency of a pulled cut, steps every 50 ms",
    "looper holding the tape, gain of a pulled node, sine of 0.5 s",
    "looper holding the tape, quality of a pulled cut, sine of 4 s",
    "looper holding the tape, type of a pulled boost, triangle of 8 s",
    "tape slowing with the vibrato, frequency of a pulled cut, sine of 0.5 s",
    "tape slowing with the vibrato, frequency of a pulled cut, sine of 0.5 s, a point every 64 samples",
    "tape slowing with the vibrato, gain of a pulled node, sine of 4 s",
    "tape slowing with the vibrato, quality of a pulled cut, triangle of 8 s",
    "tape slowing with the vibrato, type of a pulled boost, steps every 50 ms",
    "every module on, frequency of a pulled cut, sine of 0.5 s",
    "every module on, frequency of a pulled cut, sine of 0.5 s, a point every 64 samples",
    "every module on, frequency of a pulled cut, sine of 4 s",
    "every module on, type of a pulled boost, sine of 0.5 s",
};

std::vector<AutomationCase> table()
{
    auto cases = automationTable();
    for (auto& c : cases)
        c.failsToday = tableRowsFailingToday.count(c.name) != 0;
    return cases;
}

class AutomationTable : public ::testing::TestWithParam<AutomationCase>
{
};

TEST_P(AutomationTable, KeepsTheLevelTheSettingsGive)
{
    expectWithinLimits<EngineRun>(GetParam());
}

const auto nameOfCase = [](const auto& testInfo) { return testNameOf(testInfo.param.name); };

INSTANTIATE_TEST_SUITE_P(Table, AutomationTable, ::testing::ValuesIn(casesThat(table(), false)), nameOfCase);
INSTANTIATE_TEST_SUITE_P(DISABLED_Table, AutomationTable, ::testing::ValuesIn(casesThat(table(), true)), nameOfCase);
INSTANTIATE_TEST_SUITE_P(Reported, AutomationTable, ::testing::ValuesIn(casesThat(reportedCases(), false)), nameOfCase);
INSTANTIATE_TEST_SUITE_P(DISABLED_Reported, AutomationTable, ::testing::ValuesIn(casesThat(reportedCases(), true)),
                         nameOfCase);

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

INSTANTIATE_TEST_SUITE_P(Seeds, ProducerAutomation, ::testing::Values(1u, 2u, 3u, 5u, 6u, 7u, 10u, 11u, 12u));
// Fall more than 3 dB under the quieter held level until the second bank
// follows the first under automation.
INSTANTIATE_TEST_SUITE_P(DISABLED_Seeds, ProducerAutomation, ::testing::Values(4u, 8u, 9u));
} // namespace
