#pragma once

// How a change of settings is heard, window by window: three instances are fed
// the same seeded noise, one held at setting A, one held at B and one that
// jumps from A to B. Since all three hear the same samples and their modulators
// run in step, each 10 ms window of the jumping instance can be compared with
// the same window at rest in A and in B: "over" is how far it rose above the
// louder of the two, "under" how far it fell below the quieter, and the lag how
// long it took to cover 90 % of the way. Shared by the engine's rows and those
// through the built plug-in.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <vector>

namespace test::levels
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double windowSeconds = 0.01;
constexpr double noisePeak = 0.25118864315095796; // -12 dBFS

// Level differences smaller than this are taken as no change, and the dips
// and lag are measured against it.
constexpr double allowedOverLouderDb = 3.0;
constexpr double dipDb = 3.0;
// How much later than the audio it touched a change may be heard, and how much
// longer than the audio's own delay a dip may last.
constexpr double allowedLagSeconds = 0.1;

enum class Colour
{
    white,
    pink
};

// Seeded noise at -12 dBFS peak, each channel a sequence of its own. Pink is
// white noise through a sum of first-order low-passes (-3 dB per octave).
class Noise
{
public:
    explicit Noise(Colour colourToUse)
        : colour(colourToUse)
    {
    }

    double next(int channel)
    {
        const auto white = distribution(channel == 0 ? left : right);
        if (colour == Colour::white)
            return white;

        auto& b = pinkState[channel == 0 ? 0 : 1];
        b[0] = 0.99765 * b[0] + white * 0.0990460;
        b[1] = 0.96300 * b[1] + white * 0.2965164;
        b[2] = 0.57000 * b[2] + white * 1.0526913;
        return 0.25 * (b[0] + b[1] + b[2] + white * 0.1848);
    }

private:
    Colour colour;
    std::mt19937 left{1}, right{2};
    std::uniform_real_distribution<double> distribution{-noisePeak, noisePeak};
    double pinkState[2][3]{};
};

// The RMS of both channels in dB over consecutive 10 ms windows.
class WindowLevels
{
public:
    void add(double left, double right)
    {
        energy += left * left + right * right;
        if (++inWindow == windowSamples)
        {
            levels.push_back(10.0 * std::log10(std::max(energy / (2.0 * windowSamples), 1.0e-24)));
            energy = 0.0;
            inWindow = 0;
        }
    }

    std::vector<double> take() { return std::move(levels); }

private:
    static constexpr size_t windowSamples = static_cast<size_t>(windowSeconds * sampleRate);
    std::vector<double> levels;
    double energy = 0.0;
    size_t inWindow = 0;
};

struct ChangeFigures
{
    // The mean levels at rest in A and B over the windows after the change.
    double fromDb = 0.0, toDb = 0.0;
    // The furthest above the louder and below the quieter of the windows at rest.
    double overDb = 0.0, underDb = 0.0;
    // From the change to the end of the last window more than dipDb under the quieter.
    double dipSeconds = 0.0;
    // From the change until 90 % of the way was covered for good; 0 when A and B
    // are within dipDb of each other.
    double lagSeconds = 0.0;

    friend std::ostream& operator<<(std::ostream& out, const ChangeFigures& f)
    {
        return out << "A " << f.fromDb << " dB, B " << f.toDb << " dB, over " << f.overDb << " dB, under " << f.underDb
                   << " dB, dip " << f.dipSeconds * 1000.0 << " ms, lag " << f.lagSeconds * 1000.0 << " ms";
    }
};

// The figures of the windows after a change: `jumped` from the instance that
// changed, `heldA` and `heldB` from those at rest, all from the same moment.
inline ChangeFigures compareLevels(const std::vector<double>& heldA, const std::vector<double>& heldB,
                                   const std::vector<double>& jumped)
{
    const auto count = std::min({heldA.size(), heldB.size(), jumped.size()});
    ChangeFigures f;
    for (size_t w = 0; w < count; ++w)
    {
        f.fromDb += heldA[w] / static_cast<double>(count);
        f.toDb += heldB[w] / static_cast<double>(count);
    }

    const auto changes = std::abs(f.toDb - f.fromDb) > dipDb;
    const auto direction = f.toDb >= f.fromDb ? 1.0 : -1.0;
    for (size_t w = 0; w < count; ++w)
    {
        const auto end = static_cast<double>(w + 1) * windowSeconds;
        const auto over = jumped[w] - std::max(heldA[w], heldB[w]);
        const auto under = std::min(heldA[w], heldB[w]) - jumped[w];
        f.overDb = std::max(f.overDb, over);
        f.underDb = std::max(f.underDb, under);
        if (under > dipDb)
            f.dipSeconds = end;

        // Only windows where the two settings sound apart tell how far the
        // change has come: where the tape brings them together, it tells nothing.
        const auto way = direction * (heldB[w] - heldA[w]);
        if (changes && way > dipDb && direction * (jumped[w] - heldA[w]) < 0.9 * way)
            f.lagSeconds = end;
    }
    return f;
}

// Plays A for `settleSeconds`, then the three instances side by side for
// `afterSeconds`. A `Run` is a fresh instance fed the noise: constructed with
// the settings it starts from and the noise's colour, `apply(settings)` hands
// it settings that take effect in what it plays next, and `levels(seconds)`
// plays that long and returns the window levels.
template<typename Run, typename RunSettings>
ChangeFigures measureChange(const RunSettings& from, const RunSettings& to, Colour colour, double settleSeconds,
                            double afterSeconds)
{
    Run heldA(from, colour), heldB(to, colour), jumped(from, colour);
    for (auto* run : {&heldA, &heldB, &jumped})
        run->levels(settleSeconds);
    jumped.apply(to);
    return compareLevels(heldA.levels(afterSeconds), heldB.levels(afterSeconds), jumped.levels(afterSeconds));
}
} // namespace test::levels
