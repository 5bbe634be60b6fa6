#pragma once

// How the sound holds up while a host automates a control for seconds, as a
// producer does: a sine, a triangle or steps moving one parameter (or a path
// through several at once), beside runs held still at values along the way.
// Every run hears the same seeded noise and plays the same moves of the tape,
// and their modulators run in step, so each 200 ms window of the automated run
// can be set against the same window of the held runs.
//
// Two kinds of automation are told apart. One that leaves the level alone by
// design (a node fully pulled, whose net response is flat) is measured against
// the run held at the middle of its range: the mean power over the span, the
// longest stretch of windows more than 3 dB under it and the worst window
// above it. One that changes the level by design (the pull, the gains, the
// mix, a node not fully pulled) is measured against the held levels of the
// values it passed through: no window may rise more than 3 dB above the
// louder, or fall more than 3 dB below the quieter, of them.
//
// A `Run` is a fresh instance fed the noise: `Run(settings, setup)` starts it
// at those settings, and `play(length, points, output)` plays the next
// `length` samples with the host's automation points of that block (each with
// an offset, an id and a normalised value, in the order of their offsets),
// handing each processed stereo sample to `output(left, right)`. Shared by the
// engine's rows and those through the built plug-in.

#include "support/LevelChanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace test::automation
{
using levels::Colour;

// Host-normalised values by parameter id.
using Settings = std::vector<std::pair<std::string, float>>;

// One point of a host's automation: a parameter's value from a sample of its block on.
struct Point
{
    int offset;
    std::string id;
    float normalised;
};
using Points = std::vector<Point>;

struct TimedSettings
{
    double atSeconds;
    Settings settings;
};

inline Settings operator+(Settings a, const Settings& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// How the host plays: white or pink noise at -12 dBFS peak, in blocks of a size at a rate.
struct Setup
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    Colour colour = Colour::white;
};

// The level is taken in windows of 200 ms that start every 50 ms.
constexpr double hopSeconds = 0.05;
constexpr int hopsPerWindow = 4;
constexpr double windowSeconds = hopSeconds * hopsPerWindow;
constexpr double dipDb = 3.0;

// Where the automation is, 0 to 1 along its path, `seconds` after it began.
// Each shape starts where the path's middle is, as the held reference does,
// except the steps, which jump to one end and back.
enum class Shape
{
    sineOfHalfASecond,
    sineOfFourSeconds,
    triangleOfEightSeconds,
    stepsEveryFiftyMilliseconds
};

constexpr double stepSeconds = 0.05;

inline double positionAt(Shape shape, double seconds)
{
    constexpr double twoPi = 6.283185307179586;
    switch (shape)
    {
        case Shape::sineOfHalfASecond:
            return 0.5 + 0.5 * std::sin(twoPi * seconds / 0.5);
        case Shape::sineOfFourSeconds:
            return 0.5 + 0.5 * std::sin(twoPi * seconds / 4.0);
        case Shape::triangleOfEightSeconds:
        {
            const auto phase = std::fmod(seconds / 8.0, 1.0);
            if (phase < 0.25)
                return 0.5 + 2.0 * phase;
            if (phase < 0.75)
                return 1.0 - 2.0 * (phase - 0.25);
            return 2.0 * (phase - 0.75);
        }
        case Shape::stepsEveryFiftyMilliseconds:
            break;
    }
    return static_cast<long long>(std::floor(seconds / stepSeconds)) % 2 == 0 ? 0.0 : 1.0;
}

inline const char* nameOf(Shape shape)
{
    switch (shape)
    {
        case Shape::sineOfHalfASecond:
            return "sine of 0.5 s";
        case Shape::sineOfFourSeconds:
            return "sine of 4 s";
        case Shape::triangleOfEightSeconds:
            return "triangle of 8 s";
        case Shape::stepsEveryFiftyMilliseconds:
            break;
    }
    return "steps every 50 ms";
}

// How often a host sends a point of a sine or a triangle: at the start of each
// block, or every 64 samples whatever the block. Steps always come at their
// own sample.
enum class Density
{
    perBlock,
    every64Samples
};

// What moves: from `low` at position 0 to `high` at 1, the same ids in both,
// each value moving in a straight line between them.
struct Path
{
    Settings low, high;
};

inline Settings settingsAt(const Path& path, double position)
{
    if (path.low.size() != path.high.size())
        throw std::invalid_argument("a path's ends name different parameters");
    Settings settings;
    for (size_t i = 0; i < path.low.size(); ++i)
    {
        const auto& [id, low] = path.low[i];
        if (path.high[i].first != id)
            throw std::invalid_argument("a path's ends name different parameters");
        settings.emplace_back(id, static_cast<float>(low + position * (path.high[i].second - low)));
    }
    return settings;
}

// The state the automation meets: settings from the start, the tape's own
// moves (engage, release) and how long before it is heard audio may have
// gone through the first equaliser bank (the glide of a change, the delays
// between the banks, the tape's lag; a looper replays audio recorded before
// the automation began).
struct Scene
{
    Settings settings;
    std::vector<TimedSettings> moves;
    double heardWithinSeconds;
};

struct Automation
{
    Path path;
    Shape shape;
    Density density = Density::perBlock;
    double startSeconds = 1.5;
    double spanSeconds = 4.0;
    // Where the held runs stand along the path; the middle is always among them.
    std::vector<double> heldPositions{0.5};
};

// What one run played: the energy of both channels in each 50 ms hop, and the
// automation's positions as sent, each from its sample on.
struct Played
{
    std::vector<double> hopEnergies;
    std::vector<std::pair<std::int64_t, double>> sent;
};

inline std::int64_t samplesOf(double seconds, double sampleRate)
{
    return static_cast<std::int64_t>(std::llround(seconds * sampleRate));
}

// The automation's points in [blockStart, blockEnd), with their positions.
inline void addAutomationPoints(const Automation& automation, const Setup& setup, std::int64_t blockStart,
                                std::int64_t blockEnd, Points& points, Played& played)
{
    const auto start = samplesOf(automation.startSeconds, setup.sampleRate);
    const auto end = start + samplesOf(automation.spanSeconds, setup.sampleRate);
    const auto send = [&](std::int64_t sample, double position)
    {
        for (const auto& [id, normalised] : settingsAt(automation.path, position))
            points.push_back({static_cast<int>(sample - blockStart), id, normalised});
        played.sent.emplace_back(sample, position);
    };

    const auto sendEvery = [&](std::int64_t interval, auto&& positionOf)
    {
        auto first = std::max(start, blockStart);
        first = start + (first - start + interval - 1) / interval * interval;
        for (auto sample = first; sample < std::min(end, blockEnd); sample += interval)
            send(sample, positionOf(sample));
    };
    const auto secondsAt = [&](std::int64_t sample) { return static_cast<double>(sample - start) / setup.sampleRate; };

    if (automation.shape == Shape::stepsEveryFiftyMilliseconds)
        sendEvery(samplesOf(stepSeconds, setup.sampleRate),
                  [&](std::int64_t sample) { return positionAt(automation.shape, secondsAt(sample)); });
    else if (automation.density == Density::every64Samples)
        sendEvery(64, [&](std::int64_t sample) { return positionAt(automation.shape, secondsAt(sample)); });
    else if (blockStart >= start && blockStart < end)
        send(blockStart, positionAt(automation.shape, secondsAt(blockStart)));
}

// Plays a fresh `Run` from `start` for `seconds`, with the scene's moves and,
// when given, the automation, each point at its own sample.
template<typename Run>
Played play(const Setup& setup, const Scene& scene, const Settings& start, const Automation* automation, double seconds)
{
    Run run(scene.settings + start, setup);
    Played played;
    const auto hopSamples = samplesOf(hopSeconds, setup.sampleRate);
    const auto total = samplesOf(seconds, setup.sampleRate);
    played.hopEnergies.assign(static_cast<size_t>((total + hopSamples - 1) / hopSamples), 0.0);

    std::int64_t sample = 0;
    for (std::int64_t blockStart = 0; blockStart < total; blockStart += setup.blockSize)
    {
        const auto blockEnd = std::min(total, blockStart + setup.blockSize);
        Points points;
        for (const auto& move : scene.moves)
            if (const auto at = samplesOf(move.atSeconds, setup.sampleRate); at >= blockStart && at < blockEnd)
                for (const auto& [id, normalised] : move.settings)
                    points.push_back({static_cast<int>(at - blockStart), id, normalised});
        if (automation != nullptr)
            addAutomationPoints(*automation, setup, blockStart, blockEnd, points, played);
        std::stable_sort(points.begin(), points.end(),
                         [](const Point& a, const Point& b) { return a.offset < b.offset; });

        run.play(static_cast<size_t>(blockEnd - blockStart), points,
                 [&](double left, double right)
                 {
                     played.hopEnergies[static_cast<size_t>(sample / hopSamples)] += left * left + right * right;
                     ++sample;
                 });
    }
    return played;
}

struct AutomationFigures
{
    // The mean power over the span against the run held at the middle, in dB.
    double spanDb = 0.0;
    // The longest stretch of windows more than 3 dB under that run, from the
    // start of its first window to the end of its last.
    double longestUnderSeconds = 0.0;
    // The worst window above and below that run, in dB.
    double worstOverDb = -std::numeric_limits<double>::infinity();
    double worstUnderDb = -std::numeric_limits<double>::infinity();
    // The worst window above the louder, and below the quieter, of the held
    // levels of the values the automation passed through, in dB.
    double overLouderDb = -std::numeric_limits<double>::infinity();
    double underQuieterDb = -std::numeric_limits<double>::infinity();

    friend std::ostream& operator<<(std::ostream& out, const AutomationFigures& f)
    {
        const auto flags = out.flags();
        out << std::showpos << "span " << f.spanDb << " dB, " << std::noshowpos << f.longestUnderSeconds
            << " s more than 3 dB under, windows " << std::showpos << -f.worstUnderDb << " to " << f.worstOverDb
            << " dB against the held run; " << f.overLouderDb << " dB over the louder and " << -f.underQuieterDb
            << " dB against the quieter held level";
        out.flags(flags);
        return out;
    }
};

namespace detail
{
inline double decibels(double power)
{
    return 10.0 * std::log10(std::max(power, 1.0e-30));
}

// The energy of the window of hops [first, first + hopsPerWindow) in dB, to
// set against the same window of another run.
inline double windowDb(const std::vector<double>& hopEnergies, size_t first)
{
    double energy = 0.0;
    for (size_t h = first; h < first + hopsPerWindow; ++h)
        energy += hopEnergies[h];
    return decibels(energy);
}

// The lowest and highest position in force at any sample of [from, to).
inline std::pair<double, double> positionsPassed(const std::vector<std::pair<std::int64_t, double>>& sent,
                                                 std::int64_t from, std::int64_t to)
{
    auto inForce = 0.5;
    auto lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (const auto& [sample, position] : sent)
    {
        if (sample >= to)
            break;
        if (sample <= from)
        {
            inForce = position;
            continue;
        }
        lowest = std::min(lowest, position);
        highest = std::max(highest, position);
    }
    return {std::min(lowest, inForce), std::max(highest, inForce)};
}

// The held levels in dB at `positions` (ascending), interpolated in dB in
// between and held beyond the ends: the lowest and highest over [low, high].
inline std::pair<double, double> heldRange(const std::vector<double>& positions, const std::vector<double>& heldDb,
                                           double low, double high)
{
    const auto levelAt = [&](double position)
    {
        if (position <= positions.front())
            return heldDb.front();
        for (size_t k = 1; k < positions.size(); ++k)
            if (position <= positions[k])
            {
                const auto share = (position - positions[k - 1]) / (positions[k] - positions[k - 1]);
                return heldDb[k - 1] + share * (heldDb[k] - heldDb[k - 1]);
            }
        return heldDb.back();
    };
    auto quietest = std::min(levelAt(low), levelAt(high)), loudest = std::max(levelAt(low), levelAt(high));
    for (size_t k = 0; k < positions.size(); ++k)
        if (positions[k] > low && positions[k] < high)
        {
            quietest = std::min(quietest, heldDb[k]);
            loudest = std::max(loudest, heldDb[k]);
        }
    return {quietest, loudest};
}
} // namespace detail

// Plays the automated run and the held runs side by side and measures the
// automated span. The held runs stand at the automation's `heldPositions`:
// where the automation leaves the level alone by design, the middle alone;
// where it changes it, the two ends and the middle (or more), and the held
// level of any position between is interpolated in dB between its
// neighbours. The level of a gain, a pull or a shelf's gain moves smoothly and
// mostly in a straight line in dB with its value, so a few held runs bound it
// closely, and a run for each value passed would cost the table too much.
template<typename Run>
AutomationFigures measureAutomation(const Setup& setup, const Scene& scene, const Automation& automation)
{
    auto positions = automation.heldPositions;
    std::sort(positions.begin(), positions.end());
    const auto middle = std::find(positions.begin(), positions.end(), 0.5);
    if (middle == positions.end())
        throw std::invalid_argument("the held runs must include the middle of the path");

    const auto seconds = automation.startSeconds + automation.spanSeconds;
    const auto automated = play<Run>(setup, scene, settingsAt(automation.path, 0.5), &automation, seconds);
    std::vector<Played> held;
    for (const auto position : positions)
        held.push_back(play<Run>(setup, scene, settingsAt(automation.path, position), nullptr, seconds));
    const auto& heldAtMiddle = held[static_cast<size_t>(middle - positions.begin())].hopEnergies;

    const auto hopSamples = samplesOf(hopSeconds, setup.sampleRate);
    const auto firstHop = static_cast<size_t>(samplesOf(automation.startSeconds, setup.sampleRate) / hopSamples);
    const auto endHop = static_cast<size_t>(samplesOf(seconds, setup.sampleRate) / hopSamples);
    if (samplesOf(automation.startSeconds, setup.sampleRate) % hopSamples != 0 || endHop < firstHop + hopsPerWindow)
        throw std::invalid_argument("the span must start on a hop and hold a window");

    AutomationFigures f;
    double automatedEnergy = 0.0, heldEnergy = 0.0;
    for (auto h = firstHop; h < endHop; ++h)
    {
        automatedEnergy += automated.hopEnergies[h];
        heldEnergy += heldAtMiddle[h];
    }
    f.spanDb = detail::decibels(automatedEnergy) - detail::decibels(heldEnergy);

    const auto lookBack = samplesOf(std::min(scene.heardWithinSeconds, seconds), setup.sampleRate);
    int underInARow = 0;
    std::vector<double> heldDb(positions.size());
    for (auto w = firstHop; w + hopsPerWindow <= endHop; ++w)
    {
        const auto levelDb = detail::windowDb(automated.hopEnergies, w);
        const auto differenceDb = levelDb - detail::windowDb(heldAtMiddle, w);
        f.worstOverDb = std::max(f.worstOverDb, differenceDb);
        f.worstUnderDb = std::max(f.worstUnderDb, -differenceDb);
        underInARow = differenceDb < -dipDb ? underInARow + 1 : 0;
        if (underInARow > 0)
            f.longestUnderSeconds = std::max(f.longestUnderSeconds, (underInARow - 1) * hopSeconds + windowSeconds);

        const auto windowStart = static_cast<std::int64_t>(w) * hopSamples;
        const auto [low, high] =
            detail::positionsPassed(automated.sent, windowStart - lookBack, windowStart + hopsPerWindow * hopSamples);
        for (size_t k = 0; k < held.size(); ++k)
            heldDb[k] = detail::windowDb(held[k].hopEnergies, w);
        const auto [quietest, loudest] = detail::heldRange(positions, heldDb, low, high);
        f.overLouderDb = std::max(f.overLouderDb, levelDb - loudest);
        f.underQuieterDb = std::max(f.underQuieterDb, quietest - levelDb);
    }
    return f;
}

// What an automation must keep to.
struct Limits
{
    // How far the mean power over the span may stray from the held run's, and
    // how long a stretch of windows may lie more than 3 dB under it; both
    // unchecked for automation that changes the level by design.
    double spanDb = std::numeric_limits<double>::infinity();
    double longestUnderSeconds = std::numeric_limits<double>::infinity();
    // How far a window may rise over the louder and fall under the quieter of
    // the held levels of the values passed.
    double overLouderDb = 3.0;
    double underQuieterDb = std::numeric_limits<double>::infinity();
};

// A node fully pulled, its net response flat: the level stays within 1 dB of
// the held run over the span, and no window lies more than 3 dB under it for
// longer than a window; where the tape plays one read, within 0.5 dB and no
// window under at all. Neither may burst.
inline Limits fullyPulledLimits(bool oneRead)
{
    Limits limits;
    limits.spanDb = oneRead ? 0.5 : 1.0;
    limits.longestUnderSeconds = oneRead ? 0.0 : windowSeconds;
    return limits;
}

// Automation that changes the level by design: within 3 dB of the louder and
// the quieter of the held levels of the values it passed through.
inline Limits levelChangingLimits()
{
    Limits limits;
    limits.underQuieterDb = dipDb;
    return limits;
}

inline bool withinLimits(const AutomationFigures& f, const Limits& limits)
{
    return std::abs(f.spanDb) <= limits.spanDb && f.longestUnderSeconds <= limits.longestUnderSeconds &&
           f.overLouderDb <= limits.overLouderDb && f.underQuieterDb <= limits.underQuieterDb;
}

inline std::ostream& operator<<(std::ostream& out, const Limits& limits)
{
    if (std::isfinite(limits.spanDb))
        out << "span within " << limits.spanDb << " dB, at most " << limits.longestUnderSeconds << " s under, ";
    out << "at most " << limits.overLouderDb << " dB over the louder";
    if (std::isfinite(limits.underQuieterDb))
        out << " and " << limits.underQuieterDb << " dB under the quieter";
    return out;
}
} // namespace test::automation
