#pragma once

// A control changed while the tape is in one of its states (held by the looper,
// crossfading back to the untouched input, rewinding, slowing with or without
// the vibrato): the sound may dip while the change finds its way through the
// tape, but never rise more than 3 dB over the louder of the two settings.
//
// Three runs share one timeline of the tape's own moves (engage, release) and
// the same seeded noise: one held at setting A, one held at B, and one that
// jumps from A to B. After the jump, each 10 ms window of the jumping run is
// compared with the same window of the two held runs, so the tape's own
// changes of level cancel out. Shared by the engine's rows and those through
// the built plug-in.

#include "support/LevelChanges.h"
#include "support/MusicalSettings.h"
#include "support/Signals.h"
#include "support/TapeStates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace test::tape_jumps
{
using levels::allowedLagSeconds;
using levels::allowedOverLouderDb;
using levels::blockSize;
using levels::noisePeak;
using levels::sampleRate;
using levels::WindowLevels;
using levels::windowSeconds;
// A dip is allowed where the way of the audio is not known exactly, but not for
// longer than the audio takes through the tape, and a little.
constexpr double allowedDipDb = levels::dipDb;
// How long after the jump the runs go on, unless a case says otherwise.
constexpr double afterJumpSeconds = 0.8;

// Host-normalised values by parameter id.
using Settings = std::vector<std::pair<std::string, float>>;

struct TimedSettings
{
    double atSeconds;
    Settings settings;
};

struct TapeStateCase
{
    std::string name;
    // The tape's state from the start, and its own moves, in every run.
    Settings state;
    std::vector<TimedSettings> moves;
    // The change, at `jumpSeconds`.
    Settings from, to;
    double jumpSeconds;
    // How long the audio the change touched takes to be heard (0 for a change behind the tape).
    double audioDelaySeconds;
    // How long after the jump the runs go on.
    double afterSeconds = afterJumpSeconds;
    // How many windows of each run are pooled to tell a rise over the louder
    // setting: one, but where every setting changes and the tape plays other
    // audio in each run, so that two runs' windows of band-limited noise differ
    // by several dB by chance, enough for a burst to stand out from that.
    std::size_t pooledWindows = 1;
};

inline void PrintTo(const TapeStateCase& c, std::ostream* out)
{
    *out << c.name;
}

// Normalised values used by the rows.
namespace values
{
constexpr float on = 1.0f, off = 0.0f;
constexpr float highShelfType = 0.75f;
constexpr float nodeFrequency = 0.4f;
// Node gain, -24..24 dB.
constexpr float gain0Db = 0.5f, gain12Db = 0.75f;
// Input gain -48..48 dB, output -48..12 dB.
constexpr float input0Db = 0.5f, inputMinus12Db = 0.375f;
constexpr float output0Db = 0.8f, output12Db = 1.0f;
// Detune times, 1..6000 ms with a skew of 0.4; the rewind's lowest value is "off".
constexpr float time250Ms = 0.28005814f;
constexpr float time500Ms = 0.36983557f;
constexpr float rewindOff = 0.0f;
} // namespace values

// A high shelf on node 2 with the saturation off, the node's gain and the pull given.
inline Settings highShelf(float gain, float pull)
{
    using namespace values;
    return {{"saturation", 0.0f},
            {"filterType2", highShelfType},
            {"filterFreq2", nodeFrequency},
            {"filterGain2", gain},
            {"pull", pull}};
}

inline Settings withSettings(Settings base, const Settings& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The tape's states of the rows.
namespace states
{
using namespace values;
// Engaged from the start: the default stop time of 2 s, so it slows all through.
inline const Settings slowing{{"detune", on}};
inline const Settings slowingWithFullVibrato{{"detune", on}, {"vibratoRange", on}};
inline const Settings freezing = tape::looperHolding;
inline const Settings toDryOnRelease{{"detune", on}, {"uptime2", rewindOff}};
// Stopped and wound back in 0.5 s, after which it crossfades to the input by itself.
inline const Settings endingItsOwnCycle{
    {"detune", on}, {"uptime2", rewindOff}, {"downtime", time250Ms}, {"uptime", time250Ms}};
// A 0.5 s rewind: released 1 s into the slow-down, the tape catches up at five times real speed.
inline const Settings fastRewind{{"detune", on}, {"uptime2", time500Ms}};
// The stages that spread the audio over several delays of their own, on top.
inline const Settings spreading{
    {"doubler", on}, {"WowBypass", on}, {"wow", 0.5f}, {"ShakeBypass", on}, {"shake", 0.5f}};
inline const std::vector<TimedSettings> releasedAfterOneSecond{{1.0, tape::released}};
} // namespace states

// The tape 1 s into its default slow-down lags 0.25 s; the looper reads up to 0.1 s further back.
inline const std::vector<TapeStateCase> tapeStateCases{
    {"shelf lowered at full pull while the looper holds the tape", states::freezing, states::releasedAfterOneSecond,
     highShelf(values::gain12Db, 1.0f), highShelf(values::gain0Db, 1.0f), 1.5, 0.35},
    {"input down and output up while the looper holds the tape", states::freezing, states::releasedAfterOneSecond,
     withSettings(highShelf(values::gain0Db, 1.0f),
                  {{"mix", 1.0f}, {"input", values::input0Db}, {"output", values::output0Db}}),
     withSettings(highShelf(values::gain0Db, 1.0f),
                  {{"mix", 1.0f}, {"input", values::inputMinus12Db}, {"output", values::output12Db}}),
     1.5, 0.35},
    {"boost at full pull before the crossfade to dry", states::toDryOnRelease, states::releasedAfterOneSecond,
     highShelf(values::gain0Db, 1.0f), highShelf(values::gain12Db, 1.0f), 0.9, 0.25},
    {"boost at full pull during the crossfade to dry", states::toDryOnRelease, states::releasedAfterOneSecond,
     highShelf(values::gain0Db, 1.0f), highShelf(values::gain12Db, 1.0f), 1.02, 0.0},
    {"boost at full pull as the tape ends its own cycle",
     states::endingItsOwnCycle,
     {},
     highShelf(values::gain0Db, 1.0f),
     highShelf(values::gain12Db, 1.0f),
     0.47,
     0.0},
    // Released before standstill, the tape catches up at twice real speed.
    {"boost at full pull during the rewind", states::slowing, states::releasedAfterOneSecond,
     highShelf(values::gain0Db, 1.0f), highShelf(values::gain12Db, 1.0f), 1.02, 0.15},
    {"boost at full pull during a fast rewind", states::fastRewind, states::releasedAfterOneSecond,
     highShelf(values::gain0Db, 1.0f), highShelf(values::gain12Db, 1.0f), 1.02, 0.1},
    {"shelf lowered at full pull while the looper holds the spread tape",
     withSettings(states::freezing, states::spreading), states::releasedAfterOneSecond,
     highShelf(values::gain12Db, 1.0f), highShelf(values::gain0Db, 1.0f), 1.5, 0.4},
    {"boost at full pull during a fast rewind of the spread tape", withSettings(states::fastRewind, states::spreading),
     states::releasedAfterOneSecond, highShelf(values::gain0Db, 1.0f), highShelf(values::gain12Db, 1.0f), 1.02, 0.15},
    {"shelf lowered at full pull on a slowing tape with full vibrato",
     states::slowingWithFullVibrato,
     {},
     highShelf(values::gain12Db, 1.0f),
     highShelf(values::gain0Db, 1.0f),
     0.5,
     0.1},
    {"shelf raised at half pull on a slowing tape",
     states::slowing,
     {},
     highShelf(values::gain0Db, 0.5f),
     highShelf(values::gain12Db, 0.5f),
     0.5,
     0.1},
};

// A producer changing every setting but the tape's at the moment the tape is
// released: the tape's times and options drawn from the seed and the same in
// every run, engaged from the start and released at a time the seed draws;
// both settings drawn as a producer sets up (switches and controls), the jump
// with the release. The runs go on for as long as a release's rewind may take.
inline TapeStateCase producerChangeAtTheRelease(unsigned seed)
{
    std::mt19937 random(seed);
    auto tape = withSettings(musical::producerTape(random), {{"detune", values::on}});
    auto from = withSettings(musical::producerSwitches(random), musical::producerControls(random));
    auto to = withSettings(musical::producerSwitches(random), musical::producerControls(random));
    const auto release = std::uniform_real_distribution<double>(0.5, 2.0)(random);
    return {"producer's change at the release, seed " + std::to_string(seed),
            std::move(tape),
            {{release, {{"detune", values::off}}}},
            std::move(from),
            std::move(to),
            release,
            0.5,
            2.0,
            5};
}

enum class NoiseColour
{
    white,
    pink
};

// A row and its noise as a test name: letters and digits kept, the rest underscores.
inline std::string testNameOf(const std::tuple<TapeStateCase, NoiseColour>& row)
{
    std::string name(std::get<0>(row).name);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name + (std::get<1>(row) == NoiseColour::white ? "_white" : "_pink");
}

// The noise fed to every run: seeded, the same in each, one sequence per channel.
class TapeNoise
{
public:
    explicit TapeNoise(NoiseColour colour)
    {
        constexpr int length = static_cast<int>(4.0 * sampleRate);
        for (std::uint32_t channel = 0; channel < 2; ++channel)
            channels[channel] = colour == NoiseColour::white ? makeNoise<double>(length, channel + 1, noisePeak)
                                                             : makePinkNoise<double>(length, channel + 1, noisePeak);
    }

    double at(int channel, size_t index) const
    {
        const auto& samples = channels[static_cast<size_t>(channel)];
        return samples[index % samples.size()];
    }

private:
    std::vector<double> channels[2];
};

// Where both held runs are quieter than this they are silent, and how far
// something as quiet rises over either silence tells nothing.
constexpr double silenceDbfs = -70.0;

struct TapeJumpResult
{
    // Furthest over the louder held run and under the quieter one, in dB.
    double overDb = 0.0, underDb = 0.0;
    // When the level was furthest over, from the jump to the end of its window.
    double overAtSeconds = 0.0;
    // From the jump until the change is 90 % heard (in dB against the held runs).
    double lagSeconds = 0.0;
    // How long the level lay more than allowedDipDb under the quieter held run, in all.
    double dipSeconds = 0.0;

    friend std::ostream& operator<<(std::ostream& out, const TapeJumpResult& r)
    {
        return out << "over " << r.overDb << " dB (" << r.overAtSeconds * 1000.0 << " ms after the jump), under "
                   << r.underDb << " dB (more than " << allowedDipDb << " dB for " << r.dipSeconds * 1000.0
                   << " ms), 90 % after " << r.lagSeconds * 1000.0 << " ms";
    }
};

// Plays a `Run` through the case's timeline: `Run(settings, noise)` starts an
// instance at those settings, `apply(settings)` changes them from the next
// block on, and `playUntil(seconds)` plays on to that time (in whole blocks)
// and feeds every output sample pair to its WindowLevels `levels`.
template<typename Run>
std::vector<double> playTimeline(const TapeStateCase& c, const TapeNoise& noise, const Settings& start,
                                 const Settings* jumpTo)
{
    Run run(withSettings(c.state, start), noise);
    std::vector<TimedSettings> timeline = c.moves;
    if (jumpTo != nullptr)
        timeline.push_back({c.jumpSeconds, *jumpTo});
    std::stable_sort(timeline.begin(), timeline.end(),
                     [](const auto& a, const auto& b) { return a.atSeconds < b.atSeconds; });
    for (const auto& move : timeline)
    {
        run.playUntil(move.atSeconds);
        run.apply(move.settings);
    }
    run.playUntil(c.jumpSeconds + c.afterSeconds);
    return run.levels.take();
}

// How far `jumping` rises at window `w` over the louder of `a` and `b` (and
// silence), each the mean level over the case's pooled windows from `w` on.
inline double pooledRiseOverLouder(const TapeStateCase& c, const std::vector<double>& jumping,
                                   const std::vector<double>& a, const std::vector<double>& b, size_t w)
{
    const auto pooled = [&c, w](const std::vector<double>& levels)
    {
        const auto end = std::min(levels.size(), w + std::max<size_t>(1, c.pooledWindows));
        double power = 0.0;
        for (auto i = w; i < end; ++i)
            power += std::pow(10.0, levels[i] / 10.0);
        return 10.0 * std::log10(power / static_cast<double>(end - w));
    };
    return pooled(jumping) - std::max({pooled(a), pooled(b), silenceDbfs});
}

template<typename Run>
TapeJumpResult measureTapeJump(const TapeStateCase& c, NoiseColour colour)
{
    const TapeNoise noise(colour);
    const auto heldA = playTimeline<Run>(c, noise, c.from, nullptr);
    const auto heldB = playTimeline<Run>(c, noise, c.to, nullptr);
    const auto jumping = playTimeline<Run>(c, noise, c.from, &c.to);

    TapeJumpResult result;
    result.lagSeconds = c.afterSeconds;
    const auto firstWindow = static_cast<size_t>(std::floor(c.jumpSeconds / windowSeconds));
    const auto windows = std::min({heldA.size(), heldB.size(), jumping.size()});
    for (size_t w = firstWindow; w < windows; ++w)
    {
        const auto over = pooledRiseOverLouder(c, jumping, heldA, heldB, w);
        if (over > result.overDb)
        {
            result.overDb = over;
            result.overAtSeconds = static_cast<double>(w + 1) * windowSeconds - c.jumpSeconds;
        }
        const auto under = std::min(heldA[w], heldB[w]) - jumping[w];
        result.underDb = std::max(result.underDb, under);
        if (under > allowedDipDb)
            result.dipSeconds += windowSeconds;
        // Heard once 90 % of the way from A to B, where the two differ audibly.
        const auto change = heldB[w] - heldA[w];
        const auto heard = std::abs(change) < 1.0 || (jumping[w] - heldA[w]) / change >= 0.9;
        if (heard && result.lagSeconds == c.afterSeconds)
            result.lagSeconds = static_cast<double>(w + 1) * windowSeconds - c.jumpSeconds;
    }
    return result;
}
// How far the run that jumps rises, from the jump on, over the louder of the
// two settings played steadily, the tape never engaged: what the tape's moves
// themselves do to the level, the change with them. Pooled as the case says.
template<typename Run>
double measureOverSteadyLevel(const TapeStateCase& c, NoiseColour colour)
{
    const TapeNoise noise(colour);
    const Settings atRest{{"detune", values::off}};
    TapeStateCase steady = c;
    steady.moves.clear();
    steady.state = withSettings(c.state, atRest);
    const auto steadyA = playTimeline<Run>(steady, noise, c.from, nullptr);
    const auto steadyB = playTimeline<Run>(steady, noise, c.to, nullptr);
    const auto jumping = playTimeline<Run>(c, noise, c.from, &c.to);

    auto over = 0.0;
    const auto windows = std::min({steadyA.size(), steadyB.size(), jumping.size()});
    for (auto w = static_cast<size_t>(std::floor(c.jumpSeconds / windowSeconds)); w < windows; ++w)
        over = std::max(over, pooledRiseOverLouder(c, jumping, steadyA, steadyB, w));
    return over;
}

// Plays the case through `Run` and checks the jump: never more than 3 dB over
// the louder setting, heard and any dip over no later than the audio it
// touched and a little more.
template<typename Run>
void expectTapeJumpWithinLimits(const TapeStateCase& c, NoiseColour colour)
{
    const auto result = measureTapeJump<Run>(c, colour);

    std::ostringstream measured;
    measured << result;
    ::testing::Test::RecordProperty("measured", measured.str());

    EXPECT_LE(result.overDb, allowedOverLouderDb) << result;
    EXPECT_LE(result.lagSeconds, c.audioDelaySeconds + allowedLagSeconds) << result;
    EXPECT_LE(result.dipSeconds, c.audioDelaySeconds + allowedLagSeconds) << result;
}

} // namespace test::tape_jumps
