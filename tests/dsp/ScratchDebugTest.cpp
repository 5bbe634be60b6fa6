/*
 * Debugging runs, all disabled by default and steered by environment variables, that play the
 * engine on noise under randomly drawn or prepared settings and print its levels around a settings
 * change. Each run plays three engines: one held at settings A, one held at B, and one that
 * settles at A and then jumps to B. This lets the jump be compared window by window with both
 * steady levels. Player and TapeRunScratch are the two drivers; the tape runs hand TapeRunScratch
 * to the timeline helpers as a template argument.
 */
#include "support/EngineWithSettings.h"
#include "support/MusicalSettings.h"
#include "support/ParameterJumps.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <iostream>
#include <random>

namespace
{
using namespace test::jumps;
// Feeds an engine with its own noise source and records the peak of each 240-sample output window.
struct Player
{
    explicit Player(const Settings& s) : engine(s, sampleRate, blockSize) {}
    void apply(const Settings& s) { engine.apply(s); }
    // Returns only this call's window peaks, but peakPositions and peakSides keep growing over
    // every call on the same Player. The sample count restarts at each call, so positions count
    // from the start of that call. A last window shorter than 240 samples is dropped.
    std::vector<double> play(double seconds)
    {
        std::vector<double> peaks;
        const auto total = static_cast<size_t>(seconds * sampleRate);
        double peak = 0; size_t count = 0;
        // The final block is cut short so that exactly `total` samples are played.
        for (size_t done = 0; done < total; done += blockSize)
            engine.processBlock(std::min<size_t>(blockSize, total - done), [this](int c, size_t) { return noise.next(c); },
                                [&](double l, double r) { if (std::max(std::abs(l), std::abs(r)) > peak) { peak = std::max(std::abs(l), std::abs(r)); peakAt = count; peakLeft = std::abs(l) > std::abs(r); } if (++count % 240 == 0) { peaks.push_back(peak); peakPositions.push_back(peakAt); peakSides.push_back(peakLeft); peak = 0; } });
        return peaks;
    }
    test::EngineWithSettings engine;
    Noise noise;
    size_t peakAt = 0; bool peakLeft = false;
    std::vector<size_t> peakPositions; std::vector<bool> peakSides;
};

// Keeps the settings whose names appear in `keep` wrapped in semicolons, as in ";name;". An empty
// `keep` keeps all of them.
Settings pick(const Settings& all, const std::string& keep)
{
    Settings out;
    for (auto& p : all) if (keep.empty() || keep.find(";" + p.first + ";") != std::string::npos) out.push_back(p);
    return out;
}

TEST(ScratchDebug, DISABLED_Pair)
{
    const auto seed = std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 1;
    const auto pairIndex = std::getenv("PAIR") ? std::atoi(std::getenv("PAIR")) : 27;
    std::mt19937 random(static_cast<unsigned>(seed));
    Settings a, b;
    // Draws pairs in order up to PAIR, so a given SEED and PAIR always land on the same A and B.
    for (int pair = 0; pair <= pairIndex; ++pair) { a = test::musical::musicalSettings(random); b = test::musical::musicalSettings(random); }
    const std::string keep = std::getenv("KEEP") ? std::getenv("KEEP") : "";
    // The lookup searches for ";name;", so KEEP needs a semicolon before and after each name. B
    // only takes values for names that A already has.
    if (!keep.empty()) { // B keeps A's values except those named
        Settings b2 = a;
        for (auto& p : b) if (keep.find(";" + p.first + ";") != std::string::npos) for (auto& q : b2) if (q.first == p.first) q.second = p.second;
        b = b2;
    }
    if (std::getenv("PULLZERO")) { for (auto* s : {&a, &b}) for (auto& p : *s) if (p.first == "pull") p.second = 0.0f; }
    Player ra(a); ra.play(settleSeconds); auto pa = ra.play(windowSeconds);
    Player rb(b); rb.play(settleSeconds); auto pb = rb.play(windowSeconds);
    // VORNALT_DEBUG_RUNS is set only around the jump and the window after it, so any dump covers
    // just that span.
    Player j(a); j.play(settleSeconds); if (std::getenv("DUMP")) setenv("VORNALT_DEBUG_RUNS", "1", 1); j.apply(b); auto pj = j.play(windowSeconds); unsetenv("VORNALT_DEBUG_RUNS");
    double ma = 0, mb = 0; for (auto v : pa) ma = std::max(ma, v); for (auto v : pb) mb = std::max(mb, v);
    std::cout << "A " << 20*std::log10(ma) << " B " << 20*std::log10(mb) << "\n";
    // Each window is in dB relative to the louder steady peak of A and B. The 1e-12 keeps log10
    // finite on a silent window.
    for (size_t i = 0; i < pj.size() && i < 120; ++i)
        std::cout << i * 5 << "ms " << 20 * std::log10(pj[i] + 1e-12) - 20*std::log10(std::max(ma, mb)) << " at " << j.peakPositions[i] << (j.peakSides[i] ? " left" : " right") << "\n";
}
} // namespace
namespace
{
TEST(ScratchDebug, DISABLED_Steps)
{
    const auto seed = std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 2;
    const auto pairIndex = std::getenv("PAIR") ? std::atoi(std::getenv("PAIR")) : 0;
    // The 1000 offset gives this run draws of its own, separate from those in the Pair run for the
    // same SEED.
    std::mt19937 random(static_cast<unsigned>(seed) + 1000u);
    const auto everyModuleOn = [&random] { auto s = test::musical::musicalSettings(random); s.emplace_back("doubler", 1.0f); return s; };
    Settings a, b;
    for (int pair = 0; pair <= pairIndex; ++pair) { a = everyModuleOn(); b = everyModuleOn(); }
    const std::string keep = std::getenv("KEEP") ? std::getenv("KEEP") : "";
    if (!keep.empty()) {
        Settings b2 = a;
        for (auto& p : b) if (keep.find(";" + p.first + ";") != std::string::npos) for (auto& q : b2) if (q.first == p.first) q.second = p.second;
        b = b2;
    }
    Player ra(a); ra.play(settleSeconds); auto pa = ra.play(windowSeconds);
    Player rb(b); rb.play(settleSeconds); auto pb = rb.play(windowSeconds);
    double ma = 0, mb = 0; for (auto v : pa) ma = std::max(ma, v); for (auto v : pb) mb = std::max(mb, v);
    std::cout << "A " << 20*std::log10(ma) << " B " << 20*std::log10(mb) << "\n";
    Player j(a); j.play(settleSeconds);
    if (std::getenv("DUMP")) setenv("VORNALT_DEBUG_RUNS", "1", 1);
    // Even steps apply B and odd steps apply A, so the engine flips six times each way, starting
    // from A.
    for (int step = 0; step < 12; ++step)
    {
        if (std::getenv("DUMP")) std::fprintf(stderr, "STEP %d\n", step);
        j.apply(step % 2 == 0 ? b : a);
        auto p = j.play(stepSeconds);
        for (size_t i = 0; i < p.size(); ++i)
            std::cout << step * 50 + i * 5 << "ms " << 20 * std::log10(p[i] + 1e-12) - 20*std::log10(std::max(ma, mb)) << "\n";
    }
}
} // namespace
#include "support/TapeStateJumps.h"
namespace
{
// Reads its noise by absolute sample position, so every timeline played against the same TapeNoise
// hears the same input at the same moment.
class TapeRunScratch
{
public:
    TapeRunScratch(const test::tape_jumps::Settings& settings, const test::tape_jumps::TapeNoise& n)
        : engine(settings, test::tape_jumps::sampleRate, test::tape_jumps::blockSize), noise(n) {}
    void apply(const test::tape_jumps::Settings& settings) { engine.apply(settings); }
    void playUntil(double seconds)
    {
        const auto end = static_cast<size_t>(seconds * test::tape_jumps::sampleRate);
        // Whole blocks only: playing may run up to one block past `seconds`, and `played` carries
        // the overshoot into the next call.
        for (; played < end; played += static_cast<size_t>(test::tape_jumps::blockSize))
            engine.processBlock(static_cast<size_t>(test::tape_jumps::blockSize), [this](int channel, size_t i) { return noise.at(channel, played + i); },
                                [this](double left, double right) { levels.add(left, right); });
    }
    test::tape_jumps::WindowLevels levels;
private:
    test::EngineWithSettings engine;
    const test::tape_jumps::TapeNoise& noise;
    size_t played = 0;
};
TEST(ScratchDebug, DISABLED_TapeCase)
{
    using namespace test::tape_jumps;
    const auto index = std::getenv("CASE") ? std::atoi(std::getenv("CASE")) : 1;
    const auto& c = tapeStateCases[static_cast<size_t>(index)];
    const TapeNoise noise(NoiseColour::white);
    const auto a = playTimeline<TapeRunScratch>(c, noise, c.from, nullptr);
    const auto b = playTimeline<TapeRunScratch>(c, noise, c.to, nullptr);
    // Passing &c.to makes this timeline switch from c.from to c.to. A null pointer keeps each
    // steady run on one set of settings.
    const auto j = playTimeline<TapeRunScratch>(c, noise, c.from, &c.to);
    std::cout << c.name << "\n";
    // Output starts 50 ms before the jump, with A, B and the jump run side by side for each
    // window.
    for (size_t w = 0; w < j.size(); ++w)
        if (static_cast<double>(w) * test::tape_jumps::windowSeconds >= c.jumpSeconds - 0.05)
            std::cout << static_cast<double>(w) * test::tape_jumps::windowSeconds * 1000 << "ms A " << a[w] << " B " << b[w] << " J " << j[w] << "\n";
}
} // namespace
namespace
{
TEST(ScratchDebug, DISABLED_Release)
{
    using namespace test::tape_jumps;
    const auto seed = std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 1695;
    auto c = producerChangeAtTheRelease(static_cast<unsigned>(seed));
    const std::string keep = std::getenv("KEEP") ? std::getenv("KEEP") : "";
    if (!keep.empty()) {
        auto b2 = c.from;
        // Unlike the Pair run, a name missing from c.from is appended to B rather than ignored.
        for (auto& p : c.to) if (keep.find(";" + p.first + ";") != std::string::npos) { bool found = false; for (auto& q : b2) if (q.first == p.first) { q.second = p.second; found = true; } if (!found) b2.push_back(p); }
        c.to = b2;
    }
    if (std::getenv("SHOW")) { std::cout << "tape: " << test::musical::describe(c.state) << "\nA: " << test::musical::describe(c.from) << "\nB: " << test::musical::describe(c.to) << "\n"; }
    const auto r = measureTapeJump<TapeRunScratch>(c, NoiseColour::white);
    std::cout << "RESULT " << r << "\n";
    if (std::getenv("LEVELS"))
    {
        const TapeNoise noise(NoiseColour::white);
        const auto a = playTimeline<TapeRunScratch>(c, noise, c.from, nullptr);
        const auto b = playTimeline<TapeRunScratch>(c, noise, c.to, nullptr);
        const auto j = playTimeline<TapeRunScratch>(c, noise, c.from, &c.to);
        for (size_t w = 0; w < j.size(); ++w)
            if (static_cast<double>(w) * test::tape_jumps::windowSeconds >= c.jumpSeconds - 0.05)
                std::cout << static_cast<double>(w) * test::tape_jumps::windowSeconds * 1000 << "ms A " << a[w] << " B " << b[w] << " J " << j[w] << "\n";
    }
}
} // namespace
