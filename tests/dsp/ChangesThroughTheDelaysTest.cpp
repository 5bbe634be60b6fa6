/*
 * Checks that changes of the controls, made while stages that delay the audio sit between the
 * equaliser banks, keep the level within limits. Settings tables are joined with operator+ into a
 * before and an after setting for each case, and each case is run through measureChange with
 * EngineRun as its type argument. The overDb, dipSeconds and lagSeconds it gives are checked
 * against allowedOverLouderDb and allowedLagSeconds, widened by the audio's delay where the change
 * may wait for it. Three suites run: the rows found to burst, each in white and pink noise; every
 * kind with the tape playing, across delays and colours; and every kind across tape states and
 * delays, in white noise only.
 */
#include "support/EngineWithSettings.h"
#include "support/LevelChanges.h"
#include "support/MusicalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

// Changes of the controls with stages between the equaliser banks that delay
// the audio, and spread it over several delays at once (the Doubler's voices,
// Wow's and Shake's swinging delays, the tape). Whatever the pulled bank and
// the output cannot know about the audio's way they must err towards less
// level: nothing may rise more than 3 dB over the louder setting, a dip may
// last no longer than the audio's own delay and a little more, and a change
// is heard no later than the audio it touched and a little more.
namespace
{
using namespace test::levels;
using test::musical::normalisedOf;
using Settings = test::musical::Settings;

// One engine on its own parameter state fed the noise in blocks.
class EngineRun
{
public:
    // The engine starts on `settings` at the shared sampleRate and blockSize, and the noise on the
    // given colour; each run owns its own parameter state.
    EngineRun(const Settings& settings, Colour colour)
        : engine(settings, sampleRate, blockSize)
        , noise(colour)
    {
    }

    // Hands later settings to the engine between calls to levels, so one run can hear both the
    // before and the after setting.
    void apply(const Settings& settings) { engine.apply(settings); }

    // Feeds `seconds` of noise through the engine in blocks of at most blockSize and returns the
    // window levels gathered from its output.
    std::vector<double> levels(double seconds)
    {
        // The sample count is truncated, so a fraction of a sample at the end is never played.
        const auto total = static_cast<size_t>(seconds * sampleRate);
        // The last block is cut to what is left: with 1000 samples and blocks of 256, the engine
        // gets 256, 256, 256 and then 232.
        for (size_t done = 0; done < total; done += static_cast<size_t>(blockSize))
            engine.processBlock(
                std::min(static_cast<size_t>(blockSize), total - done),
                [this](int channel, size_t) { return noise.next(channel); },
                [this](double left, double right) { windows.add(left, right); });
        return windows.take();
    }

private:
    test::EngineWithSettings engine;
    Noise noise;
    WindowLevels windows;
};

// Appends b's entries after a's; a is taken by value, so neither operand changes. An id in both
// stays twice: highShelfAtHalfMix + {filterType2 0.25} holds 0.75 and then 0.25.
Settings operator+(Settings a, const Settings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns a gain in decibels into the normalised value of filterGain2.
float decibelsOfGain(float decibels)
{
    return normalisedOf("filterGain2", decibels);
}

// A high shelf on node 2 at full mix, with the saturation out of the way.
const Settings highShelf{{"mix", 1.0f}, {"saturation", 0.0f}, {"filterType2", 0.75f}, {"filterFreq2", 0.4f}};
// The same as highShelf except for filterType2, which is 0.25 here and 0.75 there.
const Settings lowShelf{{"mix", 1.0f}, {"saturation", 0.0f}, {"filterType2", 0.25f}, {"filterFreq2", 0.4f}};

// One kind of change: the settings before and after it, which differ only in what the change
// moves.
struct Kind
{
    const char* name;
    Settings from, to;
    // Whether the change acts in front of the delays, and so may wait for them.
    bool actsInFront;
};

// The table is built on the first call, not while the program starts, because normalisedOf reads
// parameters.
const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> table{
        {"gain up", highShelf + Settings{{"filterGain2", decibelsOfGain(0.0f)}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}}, true},
        {"gain down", highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(0.0f)}}, true},
        {"boost raised at half pull", highShelf + Settings{{"filterGain2", decibelsOfGain(0.0f)}, {"pull", 0.5f}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.5f}}, true},
        {"type trade without pull", lowShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}}, true},
        {"pulled cut moved up",
         highShelf + Settings{{"filterGain2", decibelsOfGain(-12.0f)},
                              {"pull", 1.0f},
                              {"filterFreq2", normalisedOf("filterFreq2", 160.0f)}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(-12.0f)},
                              {"pull", 1.0f},
                              {"filterFreq2", normalisedOf("filterFreq2", 7000.0f)}},
         true},
        {"pulled cut moved down",
         highShelf + Settings{{"filterGain2", decibelsOfGain(-12.0f)},
                              {"pull", 1.0f},
                              {"filterFreq2", normalisedOf("filterFreq2", 7000.0f)}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(-12.0f)},
                              {"pull", 1.0f},
                              {"filterFreq2", normalisedOf("filterFreq2", 160.0f)}},
         true},
        {"pull taken off a boost", highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 1.0f}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}}, false},
        {"output up", highShelf + Settings{{"output", 0.7f}}, highShelf + Settings{{"output", 0.9f}}, false},
        {"input down, output up", highShelf + Settings{{"input", 0.5f}, {"output", 0.7f}},
         highShelf + Settings{{"input", normalisedOf("input", -6.0f)}, {"output", normalisedOf("output", 0.0f)}},
         false},
        {"boost off, output up",
         highShelf + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}, {"output", 0.7f}},
         highShelf + Settings{{"filterGain2", decibelsOfGain(0.0f)}, {"pull", 0.0f}, {"output", 0.9f}}, true},
    };
    return table;
}

// The stages between the banks that delay the audio, with the longest delay they give it.
struct Delays
{
    // The longestSeconds of the chosen Delays is added to the tape's own delay to give the audio's
    // delay for a case.
    const char* name;
    Settings settings;
    double longestSeconds;
};

// Each module's amount is set to 1 together with its Bypass entry, which is also set to 1.
const Settings wowAndShakeAtFull{{"wow", 1.0f}, {"WowBypass", 1.0f}, {"shake", 1.0f}, {"ShakeBypass", 1.0f}};

// The longest delay of "all" is that of the doubler and of wow and shake added together: 0.04 +
// 0.125 = 0.165 s.
const Delays delays[] = {
    {"none", {}, 0.0},
    {"doubler", {{"doubler", 1.0f}}, 0.04},
    {"wow and shake", wowAndShakeAtFull, 0.125},
    {"all",
     wowAndShakeAtFull + Settings{{"doubler", 1.0f},
                                  {"hiss", 0.3f},
                                  {"HissBypass", 1.0f},
                                  {"squeal", 0.3f},
                                  {"SquealBypass", 1.0f},
                                  {"harm", 0.3f},
                                  {"HarmBypass", 1.0f},
                                  {"magnet", 0.3f},
                                  {"MagnetBypass", 1.0f},
                                  {"resonator", 0.3f},
                                  {"ResonatorBypass", 1.0f},
                                  {"phase", 0.3f},
                                  {"PhaseBypass", 1.0f}},
     0.165},
};

// The tape's motion at the moment of the change, set from the start.
struct TapeState
{
    const char* name;
    Settings settings;
    // When the change comes, and the longest delay the tape may then give the audio.
    double changeAfterSeconds;
    double longestSeconds;
};

// The tape runs at normal speed: no settings of its own, a change at half a second, and no delay
// from the tape.
const TapeState playing{"playing", {}, 0.5, 0.0};

// Each state is set from the start, and its changeAfterSeconds lets the tape reach that state
// before the change comes.
const std::vector<TapeState>& tapeStates()
{
    static const std::vector<TapeState> table{
        {"slowing", {{"detune", 1.0f}, {"downtime", normalisedOf("downtime", 2000.0f)}}, 0.8, 1.0},
        {"stopped",
         {{"detune", 1.0f}, {"downtime", normalisedOf("downtime", 250.0f)}, {"uptime", normalisedOf("uptime", 250.0f)}},
         1.2,
         0.5},
        {"held by the looper", {{"detune", 1.0f}, {"freeze", 1.0f}}, 1.2, 1.0},
        {"vibrato",
         {{"detune", 1.0f}, {"downtime", normalisedOf("downtime", 20000.0f)}, {"vibratoRange", 1.0f}},
         0.8,
         0.2},
    };
    return table;
}

// The same value is passed as the last argument of every measureChange in this file.
constexpr double afterSeconds = 1.0;

// One combination of tape state, delaying stages and noise colour, which every kind of change is
// run against.
struct Cell
{
    TapeState tape;
    Delays delay;
    Colour colour;
};

// Builds the message line for a failing expectation, such as "playing, doubler, gain up, white
// noise".
std::string nameOf(const Cell& cell, const Kind& kind)
{
    std::ostringstream name;
    name << cell.tape.name << ", " << cell.delay.name << ", " << kind.name << ", "
         << (cell.colour == Colour::white ? "white" : "pink") << " noise";
    return name.str();
}

// Every kind of change in one cell of tape state and delaying stages.
void expectEveryKindWithinLimits(const Cell& cell)
{
    for (const auto& kind : kinds())
    {
        // Both settings start with the cell's tape and delay settings, and the kind's entries come
        // last, so only the change itself differs between the two.
        const auto f = measureChange<EngineRun>(cell.tape.settings + cell.delay.settings + kind.from,
                                                cell.tape.settings + cell.delay.settings + kind.to, cell.colour,
                                                cell.tape.changeAfterSeconds, afterSeconds);
        // For example, a slowing tape (1.0 s) with every delaying stage on (0.165 s) gives an
        // audio delay of 1.165 s.
        const auto audioDelay = cell.tape.longestSeconds + cell.delay.longestSeconds;
        // Only a change acting in front of the delays may be heard as late as the audio it
        // touched; the others keep the bare allowedLagSeconds.
        const auto allowedLag = allowedLagSeconds + (kind.actsInFront ? audioDelay : 0.0);
        EXPECT_LE(f.overDb, allowedOverLouderDb) << nameOf(cell, kind) << ": " << f;
        // The dip limit takes in the audio's delay for every kind, whether or not the change acts
        // in front.
        EXPECT_LE(f.dipSeconds, audioDelay + allowedLagSeconds) << nameOf(cell, kind) << ": " << f;
        EXPECT_LE(f.lagSeconds, allowedLag) << nameOf(cell, kind) << ": " << f;
    }
}

// Changes found to burst or lag, each alone.
struct Row
{
    // A change found by ear to burst or lag, with its audio delay given by hand instead of being
    // added up from tables.
    const char* name;
    Settings from, to;
    double audioDelaySeconds;
    bool actsInFront;
};

// Unlike highShelf it sets no mix, so the mix keeps whatever value the engine starts with.
const Settings highShelfAtHalfMix{{"saturation", 0.0f}, {"filterType2", 0.75f}, {"filterFreq2", 0.4f}};

// Built on first use, once the tests run: the values are read from parameters
// that must not be made while the program starts.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table{
        {"doubler, boost off while the output rises",
         highShelf +
             Settings{{"doubler", 1.0f}, {"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}, {"output", 0.7f}},
         highShelf +
             Settings{{"doubler", 1.0f}, {"filterGain2", decibelsOfGain(0.0f)}, {"pull", 0.0f}, {"output", 0.9f}},
         0.04, true},
        {"wow and shake, boost off while the output rises",
         highShelf + wowAndShakeAtFull +
             Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}, {"output", 0.7f}},
         highShelf + wowAndShakeAtFull +
             Settings{{"filterGain2", decibelsOfGain(0.0f)}, {"pull", 0.0f}, {"output", 0.9f}},
         0.125, true},
        {"doubler, pulled cut moved up",
         highShelfAtHalfMix + Settings{{"doubler", 1.0f},
                                       {"filterGain2", decibelsOfGain(-12.0f)},
                                       {"pull", 1.0f},
                                       {"filterFreq2", normalisedOf("filterFreq2", 160.0f)}},
         highShelfAtHalfMix + Settings{{"doubler", 1.0f},
                                       {"filterGain2", decibelsOfGain(-12.0f)},
                                       {"pull", 1.0f},
                                       {"filterFreq2", normalisedOf("filterFreq2", 7000.0f)}},
         0.04, true},
        {"doubler, pulled cut moved up at half pull",
         highShelfAtHalfMix + Settings{{"doubler", 1.0f},
                                       {"filterGain2", decibelsOfGain(-12.0f)},
                                       {"filterFreq2", normalisedOf("filterFreq2", 160.0f)}},
         highShelfAtHalfMix + Settings{{"doubler", 1.0f},
                                       {"filterGain2", decibelsOfGain(-12.0f)},
                                       {"filterFreq2", normalisedOf("filterFreq2", 7000.0f)}},
         0.04, true},
        {"wow and shake, boost raised at half pull",
         highShelfAtHalfMix + wowAndShakeAtFull + Settings{{"filterGain2", decibelsOfGain(0.0f)}, {"pull", 0.5f}},
         highShelfAtHalfMix + wowAndShakeAtFull + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.5f}},
         0.125, true},
        {"wow and shake, low shelf to high shelf",
         highShelfAtHalfMix + wowAndShakeAtFull +
             Settings{{"filterType2", 0.25f}, {"filterGain2", decibelsOfGain(12.0f)}},
         highShelfAtHalfMix + wowAndShakeAtFull + Settings{{"filterGain2", decibelsOfGain(12.0f)}}, 0.125, true},
        {"wow and shake at full mix, low shelf to high shelf without pull",
         highShelf + wowAndShakeAtFull +
             Settings{{"filterType2", 0.25f}, {"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}},
         highShelf + wowAndShakeAtFull + Settings{{"filterGain2", decibelsOfGain(12.0f)}, {"pull", 0.0f}}, 0.125, true},
        {"wow and shake at full mix, low shelf to high shelf",
         highShelf + wowAndShakeAtFull + Settings{{"filterType2", 0.25f}, {"filterGain2", decibelsOfGain(12.0f)}},
         highShelf + wowAndShakeAtFull + Settings{{"filterGain2", decibelsOfGain(12.0f)}}, 0.125, true},
    };
    return table;
}

class ChangeFoundToBurst : public ::testing::TestWithParam<Row>
{
};

TEST_P(ChangeFoundToBurst, ErrsTowardsLessLevel)
{
    const auto& row = GetParam();
    for (const auto colour : {Colour::white, Colour::pink})
    {
        // The change comes after 0.5 s, as for the playing tape in the table suites.
        const auto f = measureChange<EngineRun>(row.from, row.to, colour, 0.5, afterSeconds);
        EXPECT_LE(f.overDb, allowedOverLouderDb) << row.name << ": " << f;
        EXPECT_LE(f.dipSeconds, row.audioDelaySeconds + allowedLagSeconds) << row.name << ": " << f;
        // The same three limits as in expectEveryKindWithinLimits, with the row's own delay in
        // place of the sum from the tables.
        EXPECT_LE(f.lagSeconds, allowedLagSeconds + (row.actsInFront ? row.audioDelaySeconds : 0.0))
            << row.name << ": " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ChangeFoundToBurst, ::testing::ValuesIn(rows()),
                         [](const auto& testInfo)
                         {
                             std::string name(testInfo.param.name);
                             // Each character that is not a letter or digit becomes an underscore,
                             // as test names must not hold spaces or commas: "doubler, pulled cut
                             // moved up" becomes "doubler__pulled_cut_moved_up".
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

class ChangesWithTheTapePlaying : public ::testing::TestWithParam<std::tuple<Delays, Colour>>
{
};

TEST_P(ChangesWithTheTapePlaying, EveryKindOfChangeErrsTowardsLessLevel)
{
    // Every delay is tried in both colours with the tape playing.
    expectEveryKindWithinLimits({playing, std::get<0>(GetParam()), std::get<1>(GetParam())});
}

std::string delaysAndColourName(const Delays& delay, Colour colour)
{
    // "wow and shake" in white noise becomes "wow_and_shake_white" once its spaces are replaced.
    auto name = std::string(delay.name) + (colour == Colour::white ? "_white" : "_pink");
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Delays, ChangesWithTheTapePlaying,
                         ::testing::Combine(::testing::ValuesIn(delays),
                                            ::testing::Values(Colour::white, Colour::pink)),
                         [](const auto& testInfo)
                         { return delaysAndColourName(std::get<0>(testInfo.param), std::get<1>(testInfo.param)); });

// The same table with the tape away from real time: slowing, stopped, held by
// the looper and swinging with the vibrato, where the audio between the banks
// may come from several reads at once.
class ChangesWithTheTapeMoving : public ::testing::TestWithParam<std::tuple<TapeState, Delays>>
{
};

TEST_P(ChangesWithTheTapeMoving, EveryKindOfChangeErrsTowardsLessLevel)
{
    // Moving tape states are run in white noise only, which halves the number of cases.
    expectEveryKindWithinLimits({std::get<0>(GetParam()), std::get<1>(GetParam()), Colour::white});
}

INSTANTIATE_TEST_SUITE_P(TapeStates, ChangesWithTheTapeMoving,
                         ::testing::Combine(::testing::ValuesIn(tapeStates()), ::testing::ValuesIn(delays)),
                         [](const auto& testInfo)
                         {
                             // "held by the looper" with "all" gives "held by the
                             // looper_all_white"; the replace below turns its spaces into
                             // underscores.
                             auto name = std::string(std::get<0>(testInfo.param).name) + "_" +
                                         delaysAndColourName(std::get<1>(testInfo.param), Colour::white);
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });
} // namespace
