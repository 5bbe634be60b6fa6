/*
 * Checks, for float and double, that afw::dsp::PeakBallistics gives exactly the samples
 * juce::dsp::BallisticsFilter gives for the same input and settings. Each case sets attack,
 * release and spec on both objects before prepare. It then walks a noise burst followed by silence
 * in 500-sample blocks, alternating whole-run processing with sample-by-sample processing under a
 * release that changes every sample. After each block both objects are snapped to zero, so decay
 * toward silence is compared too.
 */
#include "dsp/afw/PeakBallistics.h"

#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>

// The follower stands in for JUCE's peak ballistics filter: the same bits for
// runs and single steps, instant and timed attacks, a release that changes per
// sample, decay to silence with the states snapped, in float and double.
template<typename T>
class PeakBallisticsTest : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(PeakBallisticsTest, SampleTypes);

TYPED_TEST(PeakBallisticsTest, GivesJuceBallisticsFilterOutputBitForBit)
{
    using T = TypeParam;
    // An attack of 0 and one of 10 at each rate, so both the instant and the timed attack are
    // compared.
    for (const double rate : {44100.0, 384000.0})
        for (const T attack : {T(0), T(10)})
        {
            juce::dsp::BallisticsFilter<T> reference;
            afw::dsp::PeakBallistics<T> follower;
            const juce::dsp::ProcessSpec spec{rate, 512, 1};
            reference.setAttackTime(attack);
            follower.setAttackTime(attack);
            reference.setReleaseTime(T(300));
            follower.setReleaseTime(T(300));
            reference.prepare(spec);
            follower.prepare(spec);

            auto input = test::makeNoise<T>(6000, 3, 0.9);
            // Zero padding after the 6000-sample burst makes most of the run the release decaying
            // toward silence.
            input.resize(40000, T(0));
            auto output = input;
            for (size_t start = 0; start < input.size(); start += 500)
            {
                const auto length = static_cast<int>(std::min<size_t>(500, input.size() - start));
                // Blocks starting at a multiple of 1000 (0, 1000, ...) go through process as one
                // run. The blocks in between (500, 1500, ...) go one sample at a time.
                if (start % 1000 == 0)
                {
                    follower.process(0, input.data() + start, output.data() + start, length);
                }
                else
                {
                    for (int i = 0; i < length; ++i)
                    {
                        // i % 7 cycles the release through 50..56, so the coefficient changes from
                        // each sample to the next.
                        const auto release = T(50) + T(i % 7);
                        follower.setReleaseTime(release);
                        reference.setReleaseTime(release);
                        output[start + static_cast<size_t>(i)] =
                            follower.processSample(0, input[start + static_cast<size_t>(i)]);
                        ASSERT_EQ(output[start + static_cast<size_t>(i)],
                                  reference.processSample(0, input[start + static_cast<size_t>(i)]));
                    }
                    // Restores the release given before prepare, so the next run block uses the
                    // same settings on both sides.
                    follower.setReleaseTime(T(300));
                    reference.setReleaseTime(T(300));
                    follower.snapToZero();
                    reference.snapToZero();
                    continue;
                }
                // The reference steps sample by sample only after the follower has processed the
                // whole run, so the follower's run path is checked against the reference's
                // per-sample path.
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ(output[start + static_cast<size_t>(i)],
                              reference.processSample(0, input[start + static_cast<size_t>(i)]))
                        << rate << " Hz, sample " << start + static_cast<size_t>(i);
                follower.snapToZero();
                reference.snapToZero();
            }
        }
}
