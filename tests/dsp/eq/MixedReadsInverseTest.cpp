#include "dsp/eq/MixedReadsInverse.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace quorin::node_graph;

constexpr auto lowShelf = sFilterTypesEnum::lowShelf;
constexpr auto peak = sFilterTypesEnum::peak;
constexpr auto highShelf = sFilterTypesEnum::highShelf;

// The inverse keeps its last answers: one instance asked a sequence of mixes
// that differ from one another in a single value (a type, a frequency, a
// quality, a gain, a read more or less), and that come back after others,
// answers each exactly as a fresh instance does.
TEST(MixedReadsInverse, KeptAnswersAreThoseOfTheReadsAsked)
{
    using Mix = std::vector<Emphasis>;
    const Mix cuts{{peak, 1000.0, 2.0, -12.0}, {highShelf, 4000.0, 0.7, -6.0}};
    const Mix boosts{{peak, 1000.0, 2.0, 12.0}, {lowShelf, 200.0, 0.7, 6.0}, {peak, 300.0, 5.0, 9.0}};
    const std::vector<Mix> mixes{
        cuts,
        {{peak, 1000.0, 2.0, -12.0}, {highShelf, 4000.0, 0.7, -9.0}},
        {{peak, 1000.0, 2.0, -12.0}, {lowShelf, 4000.0, 0.7, -6.0}},
        {{peak, 1000.0, 2.0, -12.0}, {highShelf, 5000.0, 0.7, -6.0}},
        {{peak, 1000.0, 2.0, -12.0}, {highShelf, 4000.0, 1.4, -6.0}},
        {{peak, 1000.0, 2.0, -12.0}, {highShelf, 4000.0, 0.7, -6.0}, {peak, 300.0, 5.0, -3.0}},
        {{peak, 1000.0, 2.0, -12.0}},
        boosts,
        {{peak, 1000.0, 2.0, 12.0}, {lowShelf, 200.0, 0.7, 6.0}, {peak, 300.0, 5.0, 9.0}, {}},
        {{peak, 1000.0, 2.0, 12.0}, {lowShelf, 200.0, 0.7, 6.0}, {peak, 300.0, 4.0, 9.0}},
        // Shelves steep enough to overshoot 0 dB on their far side.
        {{lowShelf, 200.0, 5.0, 12.0}, {highShelf, 3000.0, 5.0, 9.0}},
        {{lowShelf, 200.0, 5.0, -12.0}, {highShelf, 3000.0, 5.0, -9.0}, {peak, 800.0, 1.0, -10.0}},
        cuts,
        boosts,
    };

    for (const auto sampleRate : {44100.0, 96000.0})
    {
        MixedReadsInverse kept;
        kept.prepare(sampleRate);
        for (std::size_t m = 0; m < mixes.size(); ++m)
        {
            MixedReadsInverse fresh;
            fresh.prepare(sampleRate);
            const auto& mix = mixes[m];
            const auto expected = fresh.choose(mix.data(), mix.size());
            for (int repeat = 0; repeat < 2; ++repeat)
            {
                const auto choice = kept.choose(mix.data(), mix.size());
                EXPECT_TRUE(choice.first == expected.first) << "mix " << m << " at " << sampleRate;
                EXPECT_TRUE(choice.second == expected.second) << "mix " << m << " at " << sampleRate;
            }
        }
    }
}
// Reads of a stretch heard at rest at both of its ends repeat one another: a
// cut heard twice is still one cut, and the other cut the mix needs takes the
// second section, not the same cut again.
TEST(MixedReadsInverse, RepeatedReadsAreWeighedOnce)
{
    const Emphasis peakCut{peak, 1000.0, 2.0, -12.0};
    const Emphasis shelfCut{highShelf, 4000.0, 0.7, -6.0};
    for (const auto& mix : {std::vector<Emphasis>{peakCut, peakCut, shelfCut, shelfCut},
                            std::vector<Emphasis>{peakCut, shelfCut, peakCut, shelfCut, {}}})
    {
        MixedReadsInverse inverse;
        inverse.prepare(48000.0);
        const auto choice = inverse.choose(mix.data(), mix.size());
        EXPECT_TRUE((choice.first == peakCut && choice.second == shelfCut) ||
                    (choice.first == shelfCut && choice.second == peakCut));
    }
}

// Where reads need many cuts, the two that cut most go in series, the
// deepest first, wherever they stand among the reads: two deep cuts among
// shallow ones of other shapes, a steep shelf that overshoots among them,
// and boosts, which the cuts leave out.
TEST(MixedReadsInverse, TheTwoDeepestOfManyCutsGoInSeries)
{
    const Emphasis deepest{lowShelf, 2000.0, 0.707, -18.0};
    const Emphasis nextDeepest{peak, 1000.0, 0.7, -12.0};
    const std::vector<Emphasis> others{{peak, 3000.0, 2.0, -1.0}, {highShelf, 6000.0, 0.707, -1.5},
                                       {peak, 200.0, 4.0, -2.0},  {lowShelf, 80.0, 5.0, -1.0},
                                       {peak, 5000.0, 1.0, 9.0},  {highShelf, 9000.0, 0.707, 6.0},
                                       {peak, 600.0, 3.0, -0.5}};
    for (const auto sampleRate : {44100.0, 96000.0})
        for (std::size_t deepAt = 0; deepAt <= others.size(); ++deepAt)
            for (const auto nextAt : {std::size_t{0}, others.size() / 2, others.size()})
            {
                auto mix = others;
                mix.insert(mix.begin() + static_cast<std::ptrdiff_t>(nextAt), nextDeepest);
                mix.insert(mix.begin() + static_cast<std::ptrdiff_t>(deepAt), deepest);
                MixedReadsInverse inverse;
                inverse.prepare(sampleRate);
                const auto choice = inverse.choose(mix.data(), mix.size());
                EXPECT_TRUE(choice.first == deepest) << "deepest at " << deepAt << ", next at " << nextAt;
                EXPECT_TRUE(choice.second == nextDeepest) << "deepest at " << deepAt << ", next at " << nextAt;
            }
}

// Where the deepest cut already cuts as much as every other read's at every
// probe (a shelf of one kind that reaches further, as one emphasis heard by
// reads at two speeds needs), it stands alone: a second cut in series would
// take the mix below every read's own inverse. Cuts that cross one another
// (peaks at two frequencies, a shelf deeper at one end and shallower at the
// other) still go in series.
TEST(MixedReadsInverse, ACutThatCoversTheOthersStandsAlone)
{
    // `one` covers `other` where `alone`.
    struct Case
    {
        const char* name;
        Emphasis one;
        Emphasis other;
        bool alone;
    };
    const Case cases[]{
        {"low shelves", {lowShelf, 1750.0, 0.707, -12.0}, {lowShelf, 1050.0, 0.707, -12.0}, true},
        {"high shelves", {highShelf, 1050.0, 0.707, -12.0}, {highShelf, 1750.0, 0.707, -12.0}, true},
        {"a deeper, further low shelf", {lowShelf, 2000.0, 0.707, -18.0}, {lowShelf, 1000.0, 0.707, -12.0}, true},
        {"peaks", {peak, 1750.0, 0.707, -12.0}, {peak, 1050.0, 0.707, -12.0}, false},
        {"crossing low shelves", {lowShelf, 1050.0, 0.707, -18.0}, {lowShelf, 1750.0, 0.707, -12.0}, false},
    };
    for (const auto sampleRate : {44100.0, 96000.0})
        for (const auto& c : cases)
            for (const auto& mix : {std::vector<Emphasis>{c.one, c.other}, std::vector<Emphasis>{c.other, c.one}})
            {
                MixedReadsInverse inverse;
                inverse.prepare(sampleRate);
                const auto choice = inverse.choose(mix.data(), mix.size());
                if (c.alone)
                {
                    EXPECT_TRUE(choice.first == c.one) << c.name << " at " << sampleRate;
                    EXPECT_TRUE(choice.second.isNone()) << c.name << " at " << sampleRate;
                }
                else
                {
                    EXPECT_TRUE((choice.first == c.one && choice.second == c.other) ||
                                (choice.first == c.other && choice.second == c.one))
                        << c.name << " at " << sampleRate;
                }
            }
}
} // namespace
