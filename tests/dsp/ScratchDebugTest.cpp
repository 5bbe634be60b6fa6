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
struct Player
{
    explicit Player(const Settings& s) : engine(s, sampleRate, blockSize) {}
    void apply(const Settings& s) { engine.apply(s); }
    std::vector<double> play(double seconds)
    {
        std::vector<double> peaks;
        const auto total = static_cast<size_t>(seconds * sampleRate);
        double peak = 0; size_t count = 0;
        for (size_t done = 0; done < total; done += blockSize)
            engine.processBlock(std::min<size_t>(blockSize, total - done), [this](int c, size_t) { return noise.next(c); },
                                [&](double l, double r) { peak = std::max({peak, std::abs(l), std::abs(r)}); if (++count % 240 == 0) { peaks.push_back(peak); peak = 0; } });
        return peaks;
    }
    test::EngineWithSettings engine;
    Noise noise;
};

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
    for (int pair = 0; pair <= pairIndex; ++pair) { a = test::musical::musicalSettings(random); b = test::musical::musicalSettings(random); }
    const std::string keep = std::getenv("KEEP") ? std::getenv("KEEP") : "";
    if (!keep.empty()) { // B keeps A's values except those named
        Settings b2 = a;
        for (auto& p : b) if (keep.find(";" + p.first + ";") != std::string::npos) for (auto& q : b2) if (q.first == p.first) q.second = p.second;
        b = b2;
    }
    Player ra(a); ra.play(settleSeconds); auto pa = ra.play(windowSeconds);
    Player rb(b); rb.play(settleSeconds); auto pb = rb.play(windowSeconds);
    Player j(a); j.play(settleSeconds); j.apply(b); auto pj = j.play(windowSeconds);
    double ma = 0, mb = 0; for (auto v : pa) ma = std::max(ma, v); for (auto v : pb) mb = std::max(mb, v);
    std::cout << "A " << 20*std::log10(ma) << " B " << 20*std::log10(mb) << "\n";
    for (size_t i = 0; i < pj.size() && i < 120; ++i)
        std::cout << i * 5 << "ms " << 20 * std::log10(pj[i] + 1e-12) - 20*std::log10(std::max(ma, mb)) << "\n";
}
} // namespace
namespace
{
TEST(ScratchDebug, DISABLED_Steps)
{
    const auto seed = std::getenv("SEED") ? std::atoi(std::getenv("SEED")) : 2;
    const auto pairIndex = std::getenv("PAIR") ? std::atoi(std::getenv("PAIR")) : 0;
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
    for (int step = 0; step < 12; ++step)
    {
        j.apply(step % 2 == 0 ? b : a);
        auto p = j.play(stepSeconds);
        for (size_t i = 0; i < p.size(); ++i)
            std::cout << step * 50 + i * 5 << "ms " << 20 * std::log10(p[i] + 1e-12) - 20*std::log10(std::max(ma, mb)) << "\n";
    }
}
} // namespace
