#include "dsp/eq/FrozenEqNode.h"
#include "dsp/eq/EqTestFilters.h"

#include <gtest/gtest.h>

namespace
{
using namespace eq_test;

// A chain crossfade may start while a node still trades one shelf or peak for
// another: the frozen copy must carry the leaving one as it was being heard, or
// the crossfade starts from a chain without it.
TEST(FrozenEqNodeTest, KeepsTheShelfOrPeakItsFilterIsStillTrading)
{
    constexpr double sampleRate = 48000.0;
    constexpr int settleSamples = 4096, fadeSamples = 48, frozenSamples = 2048;
    auto tone = test::makeSine<double>(1000.0, sampleRate, settleSamples + fadeSamples + frozenSamples);
    // One stretch of the tone at a time as a block.
    double* stretchStart[1]{};
    const auto stretch = [&tone, &stretchStart](int start, int length)
    {
        stretchStart[0] = tone.data() + start;
        return juce::dsp::AudioBlock<double>(stretchStart, 1, static_cast<size_t>(length));
    };
    const auto peakDb = [&tone](int start, int length)
    { return test::toDecibels(test::peak(tone.data() + start, length)); };

    const Node boost{sFilterTypesEnum::peak, 1000.0f, 1.0f, 12.0f};
    auto filter = makeRestingFilter(boost, sampleRate, 256);
    auto settle = stretch(0, settleSamples);
    filter->process(juce::dsp::ProcessContextReplacing<double>(settle));

    // The peak starts to leave for a transparent low shelf; 1 ms into its 20 ms fade the node is frozen.
    filter->setParameters(100.0f, 1.0f, 1.0f, sFilterTypesEnum::lowShelf, false);
    auto fading = stretch(settleSamples, fadeSamples);
    filter->process(juce::dsp::ProcessContextReplacing<double>(fading));
    auto frozen = filter->freeze();
    frozen.process(stretch(settleSamples + fadeSamples, frozenSamples));

    const auto heardDb = peakDb(settleSamples + fadeSamples / 2, fadeSamples / 2);
    EXPECT_GT(heardDb, 11.0);
    EXPECT_NEAR(peakDb(settleSamples + fadeSamples + frozenSamples / 2, frozenSamples / 2), heardDb, 0.5);
}
} // namespace
