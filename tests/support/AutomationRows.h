#pragma once

// The rows of the automation table (support/AutomationRuns.h), shared by the
// engine's tests and those through the built plug-in: the tape's states the
// automation meets, what it moves, and the cases built from them.

#include "support/AutomationRuns.h"
#include "support/MusicalSettings.h"
#include "support/TapeStates.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iostream>
#include <ostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test::automation
{
// Normalised values of the rows: node gain -24..24 dB, node frequency
// 20 Hz x 1000^value, input -48..48 dB, output -48..12 dB.
namespace values
{
constexpr float on = 1.0f, off = 0.0f;
constexpr float lowShelf = 0.25f, highShelf = 0.75f;
constexpr float cut12Db = 0.25f, flat = 0.5f, boost12Db = 0.75f;
constexpr float at632Hz = 0.5f, at1500Hz = 0.625f, at3600Hz = 0.75f;
constexpr float inputMinus12Db = 0.375f, input12Db = 0.625f;
constexpr float outputMinus24Db = 0.4f, output0Db = 0.8f;
} // namespace values

// How long before it is heard audio may have gone through the first bank: a
// glide of 20 ms, and the longest delay of the stages between the banks.
constexpr double glideSeconds = 0.02;
// A tape away from real time may replay audio from any time since it began.
constexpr double sinceTheStart = 1.0e9;

struct TapeState
{
    const char* name;
    Scene scene;
    // The audio reaches the second bank by one read, moving or not.
    bool oneRead;
};

// The tape's states of the table. Every module on takes the modules, the
// Doubler and the other nodes as the sweep of musical settings picks them.
inline std::vector<TapeState> tapeStates()
{
    using namespace values;
    std::mt19937 random(50);
    auto everyModule = musical::musicalSettings(random);
    everyModule.emplace_back("doubler", on);
    return {
        {"tape playing", {{}, {}, glideSeconds}, true},
        {"wow and shake at full", {{{"wow", on}, {"shake", on}}, {}, 0.125 + glideSeconds}, true},
        {"doubler", {{{"doubler", on}}, {}, 0.04 + glideSeconds}, false},
        {"looper holding the tape", {tape::looperHolding, {{1.0, tape::released}}, sinceTheStart}, false},
        {"tape slowing with the vibrato",
         {{{"detune", on}, {"downtime", on}, {"vibratoRange", on}}, {}, sinceTheStart},
         false},
        {"every module on", {everyModule, {}, 0.165 + glideSeconds}, false},
    };
}

inline TapeState tapeState(const std::string& name)
{
    for (auto& state : tapeStates())
        if (name == state.name)
            return state;
    throw std::invalid_argument("no tape state " + name);
}

// What the automation moves, on top of the state's settings.
struct Motion
{
    const char* name;
    Settings settings;
    Path path;
    // Whether the level follows the value by design.
    bool changesLevel;
};

// Node 2, a high shelf at 1.5 kHz with the global pull and its own at 1: the
// node is fully pulled, the net response flat, whatever its gain.
inline Settings fullyPulledNode(float gain)
{
    using namespace values;
    return {{"pull", on}, {"filterType2", highShelf}, {"filterFreq2", at1500Hz}, {"filterGain2", gain}};
}

inline Motion fullyPulled(const char* name, float gain, const char* id, float low, float high)
{
    return {name, fullyPulledNode(gain), {{{id, low}}, {{id, high}}}, false};
}

inline Motion changingLevel(const char* name, Settings settings, const char* id, float low, float high)
{
    return {name, std::move(settings), {{{id, low}}, {{id, high}}}, true};
}

namespace motions
{
using namespace values;
inline const Motion frequencyOfAPulledCut =
    fullyPulled("frequency of a pulled cut", cut12Db, "filterFreq2", at632Hz, at3600Hz);
inline const Motion gainOfAPulledNode = fullyPulled("gain of a pulled node", flat, "filterGain2", cut12Db, boost12Db);
inline const Motion qualityOfAPulledCut = fullyPulled("quality of a pulled cut", cut12Db, "filterQual2", 0.2f, 0.8f);
inline const Motion typeOfAPulledBoost =
    fullyPulled("type of a pulled boost", boost12Db, "filterType2", lowShelf, highShelf);
inline const Motion globalPullUnderABoost =
    changingLevel("global pull under a boost", fullyPulledNode(boost12Db), "pull", 0.0f, 1.0f);
inline const Motion input = changingLevel("input", fullyPulledNode(cut12Db), "input", inputMinus12Db, input12Db);
inline const Motion output = changingLevel("output", fullyPulledNode(cut12Db), "output", outputMinus24Db, output0Db);
inline const Motion mix = changingLevel("mix", fullyPulledNode(cut12Db), "mix", 0.2f, 1.0f);
inline const Motion gainOfAHalfPulledNode = changingLevel(
    "gain of a half-pulled node", fullyPulledNode(flat) + Settings{{"pull2", 0.5f}}, "filterGain2", cut12Db, boost12Db);
} // namespace motions

inline std::vector<Motion> tableMotions()
{
    using namespace motions;
    return {frequencyOfAPulledCut,
            gainOfAPulledNode,
            qualityOfAPulledCut,
            typeOfAPulledBoost,
            globalPullUnderABoost,
            input,
            output,
            mix,
            gainOfAHalfPulledNode};
}

struct AutomationCase
{
    std::string name;
    Setup setup;
    Scene scene;
    Automation automation;
    Limits limits;
};

inline void PrintTo(const AutomationCase& c, std::ostream* out)
{
    *out << c.name;
}

// A case's name as a test name: letters and digits kept, each run of anything
// else one underscore.
inline std::string testNameOf(const std::string& name)
{
    std::string testName;
    for (const auto c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            testName += c;
        else if (testName.empty() || testName.back() != '_')
            testName += '_';
    return testName;
}

// The options of a case beyond its state, motion and shape.
struct CaseOptions
{
    Density density = Density::perBlock;
    double spanSeconds = 4.0;
    Setup setup{};
    const char* note = nullptr;
};

inline AutomationCase makeCase(const TapeState& state, const Motion& motion, Shape shape, CaseOptions options = {})
{
    std::ostringstream name;
    name << state.name << ", " << motion.name << ", " << nameOf(shape);
    if (options.density == Density::every64Samples && shape != Shape::stepsEveryFiftyMilliseconds)
        name << ", a point every 64 samples";
    if (options.note != nullptr)
        name << ", " << options.note;

    Automation automation{motion.path, shape, options.density, 1.5, options.spanSeconds};
    if (motion.changesLevel)
        automation.heldPositions = {0.0, 0.5, 1.0};
    return {name.str(),
            options.setup,
            {state.scene.settings + motion.settings, state.scene.moves, state.scene.heardWithinSeconds},
            automation,
            motion.changesLevel ? levelChangingLimits() : fullyPulledLimits(state.oneRead)};
}

// The table: every state meets every motion, for 4 s of automation, the
// shapes taken in turn so that each state meets every shape and each motion
// most of them; then the fast sine of the pulled cut's frequency in every
// state, one point per block and one every 64 samples, which must give the
// same figures.
inline std::vector<AutomationCase> automationTable()
{
    constexpr Shape shapes[] = {Shape::sineOfHalfASecond, Shape::sineOfFourSeconds, Shape::triangleOfEightSeconds,
                                Shape::stepsEveryFiftyMilliseconds};
    const auto states = tapeStates();
    const auto motions = tableMotions();
    std::vector<AutomationCase> cases;
    for (size_t s = 0; s < states.size(); ++s)
        for (size_t m = 0; m < motions.size(); ++m)
            cases.push_back(makeCase(states[s], motions[m], shapes[(s + m) % std::size(shapes)]));
    for (size_t s = 0; s < states.size(); ++s)
    {
        if (shapes[s % std::size(shapes)] != Shape::sineOfHalfASecond)
            cases.push_back(makeCase(states[s], motions::frequencyOfAPulledCut, Shape::sineOfHalfASecond));
        CaseOptions every64;
        every64.density = Density::every64Samples;
        cases.push_back(makeCase(states[s], motions::frequencyOfAPulledCut, Shape::sineOfHalfASecond, every64));
    }
    return cases;
}

// The cases found by ear through the built plug-in, 10 s of automation each:
// a pulled node moved under every delaying stage, the same at other rates and
// block sizes, the gains, and a half-pulled low shelf swept at the default
// global pull.
inline std::vector<AutomationCase> reportedCases()
{
    using namespace motions;
    const auto playing = tapeState("tape playing");
    const auto wowAndShake = tapeState("wow and shake at full");
    const auto doubler = tapeState("doubler");
    const auto looper = tapeState("looper holding the tape");
    constexpr auto sine = Shape::sineOfFourSeconds;
    constexpr auto steps = Shape::stepsEveryFiftyMilliseconds;

    const auto forSeconds = [](double seconds, const char* note, Setup setup = {})
    {
        CaseOptions options;
        options.spanSeconds = seconds;
        options.note = note;
        options.setup = setup;
        return options;
    };
    const auto tenSeconds = forSeconds(10.0, "10 s");

    // A -12 dB low shelf at the default global pull, swept over 150-400 Hz.
    const Motion lowShelfSwept{"frequency of a half-pulled low shelf",
                               {{"filterType2", values::lowShelf}, {"filterGain2", values::cut12Db}},
                               {{{"filterFreq2", musical::normalisedOf("filterFreq2", 150.0f)}},
                                {{"filterFreq2", musical::normalisedOf("filterFreq2", 400.0f)}}},
                               true};
    Setup pink;
    pink.colour = Colour::pink;

    return {
        makeCase(playing, frequencyOfAPulledCut, sine, tenSeconds),
        makeCase(playing, frequencyOfAPulledCut, steps, tenSeconds),
        makeCase(playing, gainOfAPulledNode, steps, tenSeconds),
        makeCase(wowAndShake, frequencyOfAPulledCut, sine, tenSeconds),
        makeCase(doubler, frequencyOfAPulledCut, steps, tenSeconds),
        makeCase(looper, frequencyOfAPulledCut, sine, tenSeconds),
        makeCase(looper, gainOfAPulledNode, steps, tenSeconds),
        makeCase(looper, gainOfAPulledNode, steps, forSeconds(20.0, "20 s")),
        makeCase(wowAndShake, gainOfAPulledNode, steps, tenSeconds),
        makeCase(doubler, gainOfAPulledNode, steps, tenSeconds),
        makeCase(wowAndShake, typeOfAPulledBoost, steps, tenSeconds),
        makeCase(looper, typeOfAPulledBoost, steps, tenSeconds),
        makeCase(playing, frequencyOfAPulledCut, sine, forSeconds(10.0, "10 s at 44.1 kHz", {44100.0, 512})),
        makeCase(playing, frequencyOfAPulledCut, sine, forSeconds(10.0, "10 s at 96 kHz", {96000.0, 512})),
        makeCase(playing, frequencyOfAPulledCut, sine, forSeconds(10.0, "10 s in blocks of 64", {48000.0, 64})),
        makeCase(playing, output, sine, tenSeconds),
        makeCase(playing, input, sine, tenSeconds),
        makeCase(playing, lowShelfSwept, Shape::triangleOfEightSeconds, forSeconds(8.0, "8 s, white noise")),
        makeCase(playing, lowShelfSwept, Shape::triangleOfEightSeconds, forSeconds(8.0, "8 s, pink noise", pink)),
    };
}

// A producer automating: the switches and the tape's times drawn by the seed
// (every module on or off as the draw picks it), and the controls moving
// together between two draws of them, in a shape the seed picks. The tape
// plays, or is engaged and released at 1 s (rewinding, frozen or crossfading
// back to the input as the switches say), or slows with its vibrato. Every
// value along the path changes the level, so five held runs bound it.
inline AutomationCase producerAutomation(unsigned seed)
{
    std::mt19937 random(seed);
    auto switches = musical::producerSwitches(random) + musical::producerTape(random);
    const auto low = musical::producerControls(random);
    const auto high = musical::producerControls(random);
    const auto tape = std::uniform_int_distribution<int>(0, 9)(random);
    constexpr Shape shapes[] = {Shape::sineOfHalfASecond, Shape::sineOfFourSeconds, Shape::triangleOfEightSeconds,
                                Shape::stepsEveryFiftyMilliseconds};
    const auto shape = shapes[std::uniform_int_distribution<size_t>(0, std::size(shapes) - 1)(random)];

    Scene scene{std::move(switches), {}, 0.165 + glideSeconds};
    const char* tapeName = "tape playing";
    if (tape >= 5)
    {
        scene.settings.emplace_back("detune", values::on);
        scene.heardWithinSeconds = sinceTheStart;
        tapeName = "tape slowing";
        if (tape < 8)
        {
            scene.moves.push_back({1.0, {{"detune", values::off}}});
            tapeName = "tape released";
        }
    }

    std::ostringstream name;
    name << "producer's automation, seed " << seed << ", " << tapeName << ", " << nameOf(shape);
    Automation automation{{low, high}, shape, Density::perBlock, 1.5, 4.0, {0.0, 0.25, 0.5, 0.75, 1.0}};
    return {name.str(), {}, std::move(scene), std::move(automation), levelChangingLimits()};
}

// Measures the case through `Run`, prints its figures and checks its limits.
template<typename Run>
AutomationFigures expectWithinLimits(const AutomationCase& c)
{
    const auto f = measureAutomation<Run>(c.setup, c.scene, c.automation);
    std::ostringstream measured;
    measured << f;
    ::testing::Test::RecordProperty("measured", measured.str());
    std::cout << "[ figures  ] " << c.name << ": " << f << "\n";

    if (std::isfinite(c.limits.spanDb))
    {
        EXPECT_LE(std::abs(f.spanDb), c.limits.spanDb) << c.name << ": " << f;
        EXPECT_LE(f.longestUnderSeconds, c.limits.longestUnderSeconds) << c.name << ": " << f;
    }
    EXPECT_LE(f.overLouderDb, c.limits.overLouderDb) << c.name << ": " << f;
    if (std::isfinite(c.limits.underQuieterDb))
    {
        EXPECT_LE(f.underQuieterDb, c.limits.underQuieterDb) << c.name << ": " << f;
    }
    return f;
}
} // namespace test::automation
