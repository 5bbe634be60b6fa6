#include "dsp/modules/Detune.h"
#include "dsp/modules/DetuneStage.h"
#include "dsp/modules/DetuneVibrato.h"
#include "dsp/modules/TapeLine.h"
#include "dsp/origins/OriginLine.h"
#include "dsp/origins/SampleOrigins.h"
#include "support/AllocationCounter.h"
#include "support/PluginStateHost.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the transport did at one sample.
struct Frame
{
    double left, right, dryLeft, dryRight, delay, delayStep, position, longestDelay;
    bool stopped, frozen, moving;

    double speed() const { return 1.0 - delayStep; }
};

// Drives one transport with a stereo source, sample by sample, and records
// every frame. The source is a function of the running sample index so that
// consecutive runs continue the same signal.
class TransportRig
{
public:
    using Source = std::function<double(long long)>;

    TransportRig(double sampleRate, double stopMs, double recoverMs, double rewindMs, Source signal)
        : rate(sampleRate)
        , source(std::move(signal))
    {
        transport.prepare({sampleRate, 512, 2});
        transport.setStopTime(stopMs);
        transport.setRecoverTime(recoverMs);
        transport.setRewindTime(rewindMs);
    }

    // Runs `numSamples` samples with the transport engaged or released.
    void run(long long numSamples, bool engaged)
    {
        transport.setEngaged(engaged);
        for (long long i = 0; i < numSamples; ++i)
            step();
    }

    // Runs until `done` holds for the last frame, at most `limit` samples.
    void runUntil(bool engaged, long long limit, const std::function<bool(const Frame&)>& done)
    {
        transport.setEngaged(engaged);
        for (long long i = 0; i < limit; ++i)
        {
            step();
            if (done(frames.back()))
                return;
        }
    }

    const Frame& frame(long long index) const { return frames[static_cast<size_t>(index)]; }
    long long size() const { return static_cast<long long>(frames.size()); }

    std::vector<double> leftOutput(long long from, long long to) const
    {
        std::vector<double> out;
        for (auto i = from; i < to; ++i)
            out.push_back(frame(i).left);
        return out;
    }

    double rate;
    quorin::Detune transport;

private:
    void step()
    {
        const auto index = static_cast<long long>(frames.size());
        const auto dry = source(index);
        Frame f{};
        f.dryLeft = dry;
        f.dryRight = -dry;
        f.left = f.dryLeft;
        f.right = f.dryRight;
        transport.process(f.left, f.right);
        f.delay = transport.getDelay();
        f.longestDelay = transport.longestDelay();
        f.moving = transport.isMoving();
        f.delayStep = transport.getDelayStep();
        f.position = transport.getPosition();
        f.stopped = transport.isStopped();
        f.frozen = transport.isFrozen();
        frames.push_back(f);
    }

    Source source;
    std::vector<Frame> frames;
};

TransportRig::Source tone(double frequency, double sampleRate)
{
    return [=](long long n) { return std::sin(test::twoPi * frequency * static_cast<double>(n) / sampleRate); };
}

// A slow ramp: whatever the transport reads at a delay d comes back as
// scale x (n - d), so the output shows the read position itself. The scale is
// a power of two, so that every sample of the ramp is exact on the tape's
// single-precision samples and only the read position shows.
constexpr double rampScale = 1.0 / 1024.0;
TransportRig::Source ramp()
{
    return [](long long n) { return rampScale * static_cast<double>(n); };
}

class TapeStop : public ::testing::TestWithParam<double>
{
};

TEST_P(TapeStop, PullsAToneLinearlyToStandstillOverTheStopTime)
{
    const double rate = GetParam();
    const double stopSamples = 2.0 * rate; // 2000 ms
    TransportRig rig(rate, 2000.0, 2000.0, 2000.0, tone(1000.0, rate));
    rig.run(static_cast<long long>(stopSamples), true);

    // Sample k (1-based) has read delay k^2 / (2 S): the speed falls by 1 / S per sample.
    for (double fraction : {0.25, 0.5, 0.75})
    {
        const auto k = static_cast<long long>(fraction * stopSamples);
        EXPECT_NEAR(rig.frame(k - 1).speed(), 1.0 - (2.0 * k - 1.0) / (2.0 * stopSamples), 1.0e-9);

        const int window = static_cast<int>(rate * 0.05);
        const auto out = rig.leftOutput(k - window / 2, k + window / 2);
        EXPECT_NEAR(test::zeroCrossingFrequency(out, 0, window, rate), 1000.0 * (1.0 - fraction), 10.0) << fraction;
    }

    // Standstill: speed 0 at the last sample of the stop time, where the tape
    // lags by half the stop time, and not one sample earlier.
    const auto last = static_cast<long long>(stopSamples) - 1;
    EXPECT_NEAR(rig.frame(last).speed(), 0.0, 1.0e-5);
    EXPECT_NEAR(rig.frame(last).delay, stopSamples / 2.0, 1.0e-6);
    EXPECT_TRUE(rig.frame(last).stopped);
    EXPECT_FALSE(rig.frame(last - 1).stopped);
}

INSTANTIATE_TEST_SUITE_P(Detune, TapeStop, ::testing::ValuesIn(test::testSampleRates()));

TEST(DetuneTransport, StopsAt48kHzSample96000)
{
    TransportRig rig(48000.0, 2000.0, 2000.0, 2000.0, tone(1000.0, 48000.0));
    rig.run(96000, true);
    EXPECT_FALSE(rig.frame(95998).stopped);
    EXPECT_TRUE(rig.frame(95999).stopped);
    EXPECT_NEAR(rig.frame(95999).delay, 48000.0, 1.0e-6);
    EXPECT_LT(test::zeroCrossingFrequency(rig.leftOutput(93600, 96000), 0, 2400, 48000.0), 30.0);
}

TEST(DetuneTransport, RunsBackwardsToFullReverseSpeedOverTheRecoverTime)
{
    const double rate = 48000.0;
    const double stopSamples = 96000.0;    // 2000 ms
    const double recoverSamples = 48000.0; // 1000 ms: the recover law differs from the stop law
    TransportRig rig(rate, 2000.0, 1000.0, 2000.0, tone(1000.0, rate));
    rig.run(static_cast<long long>(stopSamples + recoverSamples) + 4800, true);

    // After standstill the speed keeps falling, by 1 / recoverSamples per sample, to -1.
    for (double fraction : {0.25, 0.5, 0.75})
    {
        const auto k = static_cast<long long>(stopSamples + fraction * recoverSamples);
        EXPECT_NEAR(rig.frame(k).speed(), -fraction, 2.0e-4) << fraction;
        EXPECT_NEAR(test::zeroCrossingFrequency(rig.leftOutput(k - 1200, k + 1200), 0, 2400, rate), 1000.0 * fraction,
                    10.0)
            << fraction;
    }

    // The delay is continuous through standstill.
    for (auto k = static_cast<long long>(stopSamples) - 10; k < static_cast<long long>(stopSamples) + 10; ++k)
        EXPECT_LT(std::abs(rig.frame(k).delay - rig.frame(k - 1).delay), 1.01);

    // At the end of the reverse run the tape lags by stop / 2 + 3 recover / 2 and
    // then plays forwards with that lag (rewind on, switch held).
    const auto end = rig.size() - 1;
    EXPECT_NEAR(rig.frame(end).delay, stopSamples / 2.0 + 1.5 * recoverSamples, 1.0);
    EXPECT_EQ(rig.frame(end).delayStep, 0.0);
    EXPECT_NEAR(test::zeroCrossingFrequency(rig.leftOutput(end - 2400, end), 0, 2400, rate), 1000.0, 2.0);
}

TEST(DetuneTransport, RewindJumpsAheadAndGlidesBackToRealTime)
{
    const double rate = 48000.0;
    const double rewindSamples = 48000.0; // 1000 ms
    const double positionLimit = 2.0 * 96000.0 * std::sqrt(19.9 * rate / 192000.0);

    // Released at standstill, half-way through the reverse run, and at its end.
    for (long long held : {96000LL, 96000LL + 48000LL, 96000LL + 96000LL + 1000LL})
    {
        TransportRig rig(rate, 2000.0, 2000.0, 1000.0, tone(1000.0, rate));
        rig.run(held, true);
        const auto release = rig.size();
        const auto startDelay = rig.frame(release - 1).delay;
        const auto duration = rig.frame(release - 1).position / positionLimit * rewindSamples;

        rig.runUntil(false, 10 * static_cast<long long>(rate), [](const Frame& f) { return f.position == 0.0; });

        // The speed jumps from where it was to 1 + 2 lag / T and glides linearly
        // back to 1 over T = (position / limit) x rewind time, while the lag
        // itself shrinks without a jump.
        const auto jumpSpeed = 1.0 + 2.0 * startDelay / duration;
        EXPECT_NEAR(rig.frame(release).speed(), jumpSpeed, 0.01 * jumpSpeed) << held;
        EXPECT_LE(startDelay - rig.frame(release).delay, jumpSpeed) << held;
        const auto middle = release + static_cast<long long>(duration / 2.0);
        EXPECT_NEAR(rig.frame(middle).speed(), 1.0 + startDelay / duration, 0.01 * jumpSpeed) << held;
        EXPECT_NEAR(test::zeroCrossingFrequency(rig.leftOutput(middle - 480, middle + 480), 0, 960, rate),
                    1000.0 * (1.0 + startDelay / duration), 60.0)
            << held;
        EXPECT_NEAR(static_cast<double>(rig.size() - release), duration, 2.0) << held;
        EXPECT_EQ(rig.frame(rig.size() - 1).delay, 0.0) << held;

        // Back at rest the transport passes the input through untouched.
        rig.run(100, false);
        EXPECT_FALSE(rig.transport.isMoving());
        EXPECT_EQ(rig.frame(rig.size() - 1).left, rig.frame(rig.size() - 1).dryLeft);
    }
}

TEST(DetuneTransport, ReleaseBeforeStandstillRewindsAlongTheStopLaw)
{
    // Released at 80 % of the stop time, with a rewind long enough that the
    // tape is still behind when the stop time would have run out: the lag must
    // keep following position^2 / D down to 0, with no jump on the way.
    const double rate = 48000.0;
    const double maxDelay = 19.9 * rate;
    TransportRig rig(rate, 2000.0, 2000.0, 2000.0, ramp());
    rig.run(static_cast<long long>(0.8 * 96000.0), true);
    const auto release = rig.size();
    rig.runUntil(false, 10 * static_cast<long long>(rate), [](const Frame& f) { return f.position == 0.0; });

    ASSERT_GT(rig.size() - release, 20000);
    for (auto k = release; k < rig.size(); ++k)
    {
        const auto& f = rig.frame(k);
        ASSERT_NEAR(f.delay, f.position * f.position / maxDelay, 1.0e-6) << k;
        ASSERT_FALSE(f.stopped) << k;
        // The fastest legitimate rewind here is 1 + 2 x 0.8 x rewind step x q / D = 2.6.
        ASSERT_LE(std::abs(f.delay - rig.frame(k - 1).delay), 1.6) << k;
        // Catching up, the head reads through a low-pass, which plays a ramp
        // back within a twentieth of a sample of the lag.
        ASSERT_NEAR(f.left, rampScale * (static_cast<double>(k) - f.delay), 0.05 * rampScale) << k;
    }
}

TEST(DetuneTransport, EngagingAgainDuringARewindPicksTheStopUpWithoutAJump)
{
    // Recover times equal to, shorter and longer than the stop time; engaged
    // again early, midway and late in the rewind.
    const double rate = 48000.0;
    for (double recoverMs : {2000.0, 1000.0, 4000.0})
    {
        for (long long rewound : {1000LL, 12000LL, 30000LL})
        {
            TransportRig rig(rate, 2000.0, recoverMs, 2000.0, ramp());
            rig.run(96000 + 24000, true);
            rig.run(rewound, false);
            const auto again = rig.size();
            rig.runUntil(true, 20 * static_cast<long long>(rate),
                         [](const Frame& f) { return f.stopped && f.delayStep > 1.999; });

            // Engaged, the speed stays between 1 and -1: the lag grows by 0 to 2 a sample.
            for (auto k = again; k < rig.size(); ++k)
            {
                const auto step = rig.frame(k).delay - rig.frame(k - 1).delay;
                ASSERT_GE(step, -1.0e-9) << recoverMs << " " << rewound << " " << k;
                ASSERT_LE(step, 2.0 + 1.0e-9) << recoverMs << " " << rewound << " " << k;
                // Reads reaching back before the first sample find an empty tape.
                const auto readPosition = static_cast<double>(k) - rig.frame(k).delay;
                if (readPosition >= 1.0)
                    ASSERT_NEAR(rig.frame(k).left, rampScale * readPosition, 1.0e-9);
                else
                    ASSERT_LE(std::abs(rig.frame(k).left), rampScale);
            }
            // ... and it runs on into the full reverse run.
            EXPECT_GT(rig.frame(rig.size() - 1).delayStep, 1.999) << recoverMs << " " << rewound;
        }
    }
}

TEST(DetuneTransport, RewindOffCrossfadesToTheInputIn60ms)
{
    const double rate = 48000.0;
    const long long fade = static_cast<long long>(std::floor(rate * (double)0.06f));
    TransportRig rig(rate, 2000.0, 2000.0, quorin::Detune::rewindOffMs, ramp());
    ASSERT_TRUE(rig.transport.isRewindOff());
    rig.run(48000, true);
    const auto release = rig.size();
    const auto lag = rig.frame(release - 1).delay;
    rig.run(fade + 100, false);

    // The position holds while the output slides linearly from the tape to the input.
    for (long long k = 1; k < fade; k += 97)
    {
        const auto& f = rig.frame(release + k - 1);
        const auto dryShare = static_cast<double>(k) / static_cast<double>(fade);
        EXPECT_NEAR(f.dryLeft - f.left, rampScale * lag * (1.0 - dryShare), 1.0e-6) << k;
    }
    EXPECT_NE(rig.frame(release + fade - 2).left, rig.frame(release + fade - 2).dryLeft);
    for (auto k = release + fade - 1; k < rig.size(); ++k)
        ASSERT_DOUBLE_EQ(rig.frame(k).left, rig.frame(k).dryLeft) << k;
    EXPECT_FALSE(rig.transport.isMoving());
}

TEST(DetuneTransport, RewindOffHeldThroughTheReverseRunReturnsToTheInputUntilEngagedAgain)
{
    const double rate = 48000.0;
    const long long fade = static_cast<long long>(std::floor(rate * (double)0.06f));
    TransportRig rig(rate, 1000.0, 1000.0, quorin::Detune::rewindOffMs, tone(1000.0, rate));
    rig.run(96000 + fade + 1000, true);

    // The cycle ended at the reverse run's end; the input came back within 60 ms
    // and the held switch no longer moves the tape.
    const auto end = rig.size() - 1;
    for (auto k = end - 500; k <= end; ++k)
        ASSERT_DOUBLE_EQ(rig.frame(k).left, rig.frame(k).dryLeft);
    EXPECT_EQ(rig.frame(end).position, 0.0);

    // A release and a new engagement start the next stop.
    rig.run(10, false);
    rig.run(4800, true);
    EXPECT_GT(rig.frame(rig.size() - 1).delayStep, 0.0);
}

TEST(DetuneTransport, FreezeLoopsAtTheSpeedOfTheReleaseWithSmoothHeadChanges)
{
    const double rate = 48000.0;
    TransportRig rig(rate, 2000.0, 2000.0, 2000.0, tone(1000.0, rate));
    rig.transport.setFreezeEnabled(true);
    rig.run(48000, true); // half speed
    const auto release = rig.size();
    rig.run(4 * 48000, false);

    EXPECT_TRUE(rig.frame(rig.size() - 1).frozen);
    EXPECT_NEAR(rig.frame(rig.size() - 1).delayStep, 0.5, 1.0e-4);
    EXPECT_NEAR(test::zeroCrossingFrequency(rig.leftOutput(release + 1000, release + 5800), 0, 4800, rate), 500.0, 5.0);

    // The loop wraps every 9600 samples at this speed; the 10 ms head fades keep
    // every step within what a 500 Hz tone plus the fade itself can produce.
    double largestStep = 0.0;
    for (auto k = release + 1000; k < rig.size(); ++k)
        largestStep = std::max(largestStep, std::abs(rig.frame(k).left - rig.frame(k - 1).left));
    EXPECT_LT(largestStep, test::twoPi * 500.0 / rate + 2.0 * 2.0 / 480.0);
}

TEST(DetuneTransport, FreezeHandsBackToTheTapeWithin10ms)
{
    const double rate = 48000.0;
    const long long fade = static_cast<long long>(std::floor(rate * (double)0.01f));

    for (bool byEngaging : {false, true})
    {
        TransportRig rig(rate, 2000.0, 2000.0, 2000.0, ramp());
        rig.transport.setFreezeEnabled(true);
        rig.run(48000, true);
        rig.run(9000, false);
        ASSERT_TRUE(rig.frame(rig.size() - 1).frozen);

        const auto handBack = rig.size();
        if (byEngaging)
        {
            rig.run(fade + 200, true);
        }
        else
        {
            rig.transport.setFreezeEnabled(false);
            rig.run(fade + 200, false);
        }
        EXPECT_FALSE(rig.frame(handBack).frozen);

        // The ramp shows the read position: the looper's share is gone after 10 ms.
        EXPECT_GT(std::abs(rig.frame(handBack).left - rampScale * (handBack - rig.frame(handBack).delay)), 1.0e-3);
        for (auto k = handBack + fade; k < rig.size(); ++k)
        {
            // Released, the head catches up through a low-pass (see
            // ReleaseBeforeStandstillRewindsAlongTheStopLaw).
            ASSERT_NEAR(rig.frame(k).left, rampScale * (static_cast<double>(k) - rig.frame(k).delay), 0.05 * rampScale)
                << byEngaging << " " << k;
        }
    }
}

TEST(DetuneTransport, FreezeTurnedOnAfterTheReleaseWaitsForTheNextRelease)
{
    TransportRig rig(48000.0, 2000.0, 2000.0, 2000.0, tone(1000.0, 48000.0));
    rig.run(24000, true);
    rig.run(100, false);
    rig.transport.setFreezeEnabled(true);
    rig.run(100, false);
    EXPECT_FALSE(rig.frame(rig.size() - 1).frozen);
    rig.run(100, true);
    rig.run(1, false);
    EXPECT_TRUE(rig.frame(rig.size() - 1).frozen);
}

TEST(DetuneTransport, TapeStopSilencesNearStandstillAndHolds)
{
    const double rate = 48000.0;
    const long long fade = static_cast<long long>(std::floor(rate * (double)0.01f));
    TransportRig rig(rate, 2000.0, 2000.0, quorin::Detune::rewindOffMs, tone(1000.0, rate));
    rig.transport.setTapeStopEnabled(true);
    rig.run(96000 + 48000, true);

    // Speed 0.05 is reached at 95 % of the stop time; 10 ms later the output is silent.
    const auto silentFrom = static_cast<long long>(0.95 * 96000.0) + fade;
    EXPECT_NE(rig.frame(silentFrom - 2 * fade).left, 0.0);
    for (auto k = silentFrom; k < rig.size(); ++k)
        ASSERT_EQ(rig.frame(k).left, 0.0) << k;
    // The tape holds at standstill instead of running backwards.
    EXPECT_EQ(rig.frame(rig.size() - 1).position, rig.frame(100000).position);

    // A release with rewind off fades the untouched input back in over 60 ms.
    const auto release = rig.size();
    rig.run(3000, false);
    const long long dryFade = static_cast<long long>(std::floor(rate * (double)0.06f));
    EXPECT_EQ(rig.frame(release + dryFade - 1).left, rig.frame(release + dryFade - 1).dryLeft);
}

TEST(DetuneTransport, TimesFollowARateChange)
{
    quorin::Detune transport;
    transport.prepare({48000.0, 512, 2});
    transport.setStopTime(2000.0);
    transport.setRecoverTime(1000.0);
    transport.setRewindTime(500.0);
    ASSERT_DOUBLE_EQ(transport.getStopSamples(), 96000.0);

    transport.prepare({96000.0, 512, 2});
    EXPECT_DOUBLE_EQ(transport.getStopSamples(), 192000.0);
    EXPECT_DOUBLE_EQ(transport.getRecoverSamples(), 96000.0);
    EXPECT_DOUBLE_EQ(transport.getRewindSamples(), 48000.0);
    EXPECT_EQ(transport.getTapeCapacity(), static_cast<int>(20.0 * 96000.0));

    // ... and the stop still takes 2000 ms at the new rate.
    transport.setEngaged(true);
    double left = 0.0, right = 0.0;
    for (int i = 0; i < 191999; ++i)
        transport.process(left, right);
    EXPECT_FALSE(transport.isStopped());
    transport.process(left, right);
    EXPECT_TRUE(transport.isStopped());
}

TEST(DetuneTransport, LongTimesStillReachFullReverseSpeedInsideTheTape)
{
    // Four bars at 30 bpm: 32 s for the stop and for the recover time.
    const double rate = 48000.0;
    const double maxDelay = 19.9 * rate;
    TransportRig rig(rate, 32000.0, 32000.0, 32000.0, [](long long) { return 0.0; });
    EXPECT_DOUBLE_EQ(rig.transport.getStopSamples(), 0.001 * quorin::Detune::longestTimeMs * rate);

    const auto cycle = static_cast<long long>(2.0 * 0.001 * quorin::Detune::longestTimeMs * rate);
    rig.run(cycle, true);
    double lowestSpeed = 1.0, longestDelay = 0.0;
    for (long long k = 0; k < rig.size(); ++k)
    {
        lowestSpeed = std::min(lowestSpeed, rig.frame(k).speed());
        longestDelay = std::max(longestDelay, rig.frame(k).delay);
    }
    EXPECT_NEAR(lowestSpeed, -1.0, 1.0e-3);
    EXPECT_LT(longestDelay, maxDelay - 0.1 * rate);
}

TEST(DetuneTransport, AtRestPassesTheInputBitForBit)
{
    for (double rate : test::testSampleRates())
    {
        quorin::Detune transport;
        transport.prepare({rate, 512, 2});
        transport.setStopTime(2000.0);
        transport.setRecoverTime(2000.0);
        transport.setRewindTime(2000.0);
        const auto noise = test::makeNoise<double>(4096, 7);
        for (auto x : noise)
        {
            double left = x, right = -0.5 * x;
            transport.process(left, right);
            ASSERT_EQ(left, x);
            ASSERT_EQ(right, -0.5 * x);
        }
        EXPECT_FALSE(transport.isMoving());
    }
}

TEST(DetuneTransport, StaysCleanAndAllocationFreeThroughEveryMode)
{
    for (double rate : test::testSampleRates())
    {
        quorin::Detune transport;
        transport.prepare({rate, 512, 2});
        transport.setStopTime(300.0);
        transport.setRecoverTime(200.0);
        transport.setRewindTime(150.0);
        const auto noise = test::makeNoise<double>(static_cast<int>(rate), 3);

        std::vector<double> output;
        output.reserve(static_cast<size_t>(rate) * 32);
        {
            test::AllocationCounter counter;
            int segment = 0;
            for (int pass = 0; pass < 16; ++pass)
            {
                // Alternate engagement lengths, freeze, tape stop and the rewind switch.
                transport.setFreezeEnabled(pass % 4 == 1);
                transport.setTapeStopEnabled(pass % 5 == 2);
                if (pass == 8)
                    transport.setRewindTime(quorin::Detune::rewindOffMs);
                for (size_t i = 0; i < noise.size(); ++i)
                {
                    if (i % 9000 == 0)
                        transport.setEngaged((++segment % 3) != 0);
                    // The second half of each pass is silence, where the tape's
                    // tails and fades decay.
                    const auto x = pass % 2 == 0 ? noise[i] : 0.0;
                    double left = x, right = -x;
                    transport.process(left, right);
                    output.push_back(left);
                    output.push_back(right);
                }
            }
            EXPECT_EQ(counter.count(), 0u);
        }
        EXPECT_TRUE(test::isCleanSignal(output.data(), static_cast<int>(output.size()))) << rate;
    }
}

TEST(DetuneTransport, ClearingTheTapeSilencesWhatWasRecorded)
{
    TransportRig rig(48000.0, 2000.0, 2000.0, 2000.0, tone(1000.0, 48000.0));
    rig.run(48000, true);
    const auto lag = rig.frame(rig.size() - 1).delay;
    rig.transport.clearTape();

    // The motion goes on from where it was, over an empty tape: the read head,
    // a quarter of a second behind, finds silence until new audio reaches it.
    rig.run(static_cast<long long>(lag) / 2, true);
    for (auto k = rig.size() - static_cast<long long>(lag) / 2; k < rig.size(); ++k)
        ASSERT_EQ(rig.frame(k).left, 0.0) << k;
    EXPECT_GT(rig.transport.getPosition(), 0.0);
}

TEST(DetuneTransport, LongerTimesSetPastStandstillKeepTheLagInsideTheTape)
{
    // Automation (or a synced time at a new tempo) makes the times longer while
    // the tape runs backwards: the position reached lies before the new
    // standstill. Released and engaged again during the rewind, the transport
    // must still read inside the tape and give finite audio.
    TransportRig rig(48000.0, 100.0, 100.0, 2000.0, ramp());
    rig.runUntil(true, 48000, [](const Frame& f) { return f.stopped; });
    rig.run(100, true);
    rig.transport.setStopTime(1000.0);
    rig.transport.setRecoverTime(3000.0);
    rig.run(4800, true);
    rig.run(2400, false);
    rig.run(48000, true);

    for (long long k = 0; k < rig.size(); ++k)
    {
        ASSERT_TRUE(std::isfinite(rig.frame(k).left)) << k;
        ASSERT_GE(rig.frame(k).delay, 0.0) << k;
        ASSERT_LE(rig.frame(k).delay, static_cast<double>(rig.transport.getTapeCapacity())) << k;
    }
}

// What the tape plays may be as old as its longest delay: the bound a frame
// gives must hold for every later frame of the cycle, however it goes on.
TEST(DetuneTransport, LongestDelayBoundsTheReadDelayForTheRestOfTheCycle)
{
    struct Case
    {
        const char* name;
        double stopMs, recoverMs, rewindMs;
        long long heldSamples;
    };
    const Case cases[] = {
        {"held through the reverse run", 200.0, 300.0, 500.0, 48000},
        {"released at standstill", 300.0, 100.0, 400.0, 14400},
        {"released while slowing", 500.0, 500.0, 250.0, 4800},
        {"released while running backwards, rewind off", 100.0, 800.0, quorin::Detune::rewindOffMs, 24000},
    };

    for (const auto& c : cases)
    {
        TransportRig rig(48000.0, c.stopMs, c.recoverMs, c.rewindMs, ramp());
        rig.run(c.heldSamples, true);
        rig.run(c.heldSamples + 48000, false);
        ASSERT_FALSE(rig.frame(rig.size() - 1).moving) << c.name;

        // The tape is heard while the transport moves, and may be while its
        // output fades back to the input; at rest the input passes bit for bit.
        auto laterLongest = 0.0;
        for (auto k = rig.size() - 1; k >= 0; --k)
        {
            const auto& f = rig.frame(k);
            if (f.moving || f.left != f.dryLeft)
                laterLongest = std::max(laterLongest, f.delay);
            ASSERT_GE(rig.frame(k).longestDelay, laterLongest) << c.name << ", sample " << k;
        }
        EXPECT_EQ(rig.frame(rig.size() - 1).longestDelay, 0.0) << c.name << ": at rest nothing is late";
    }
}

// A run of samples is taken a stretch at a time where the tape is held or
// only follows its law; everything it plays, and the state it leaves, must be
// what the same transport gives sample by sample. The inputs change at the
// scheduled samples only, as a host's blocks and the stages' runs cut them.
TEST(DetuneTransport, RunsOfSamplesMatchProcessingSampleBySample)
{
    struct Case
    {
        const char* name;
        double rewindMs;
        bool tapeStop, freeze, holds, followsLaw;
    };
    const Case cases[] = {
        {"rewind on", 30.0, false, false, true, true},
        {"tape stop", 30.0, true, false, true, false},
        {"freeze", 30.0, false, true, true, true},
        {"rewind off", quorin::Detune::rewindOffMs, false, false, false, false},
    };
    // Engaged or released from each of these times (ms) on; the stop time
    // changes at 170 ms, while the tape is held. The law carries the looper's
    // heads through their crossfade before the first release.
    struct Change
    {
        double ms;
        bool engaged;
    };
    const Change schedule[] = {{0.0, true}, {220.0, false}, {280.0, true}, {450.0, false}, {480.0, true}};
    constexpr double endMs = 640.0, stopTimeChangeMs = 170.0;

    for (const auto& c : cases)
        for (const auto rate : {44100.0, 96000.0})
            for (const int blockSize : {1, 37, 512})
            {
                const auto where =
                    std::string(c.name) + ", " + std::to_string(rate) + " Hz, blocks of " + std::to_string(blockSize);
                quorin::Detune reference, subject;
                for (auto* transport : {&reference, &subject})
                {
                    transport->prepare({rate, static_cast<juce::uint32>(blockSize), 2});
                    transport->setStopTime(60.0);
                    transport->setRecoverTime(60.0);
                    transport->setRewindTime(c.rewindMs);
                    transport->setTapeStopEnabled(c.tapeStop);
                    transport->setFreezeEnabled(c.freeze);
                }
                const auto sampleAt = [rate](double ms) { return static_cast<long long>(ms * 0.001 * rate); };
                const auto total = sampleAt(endMs);
                const auto noise = test::makeNoise<double>(static_cast<int>(total), 3, 0.5);

                // Blocks that start on a held tape, or on one following its law.
                int heldBlocks = 0, lawBlocks = 0;
                std::size_t next = 0;
                for (long long start = 0; start < total;)
                {
                    // Inputs change only where a block starts.
                    auto end = std::min(total, start + blockSize);
                    for (const auto& change : schedule)
                        if (const auto at = sampleAt(change.ms); at > start && at < end)
                            end = at;
                    if (const auto at = sampleAt(stopTimeChangeMs); at > start && at < end)
                        end = at;
                    while (next < std::size(schedule) && sampleAt(schedule[next].ms) <= start)
                    {
                        reference.setEngaged(schedule[next].engaged);
                        subject.setEngaged(schedule[next].engaged);
                        ++next;
                    }
                    if (sampleAt(stopTimeChangeMs) == start)
                    {
                        reference.setStopTime(70.0);
                        subject.setStopTime(70.0);
                    }

                    std::vector<double> left(noise.begin() + start, noise.begin() + end), right;
                    for (auto v : left)
                        right.push_back(-0.5 * v);
                    auto expectedLeft = left, expectedRight = right;
                    for (std::size_t i = 0; i < left.size(); ++i)
                        reference.process(expectedLeft[i], expectedRight[i]);
                    if (subject.isHeld())
                        heldBlocks++;
                    else if (subject.followsLawAlone())
                        lawBlocks++;
                    subject.process(left.data(), right.data(), left.size());

                    for (std::size_t i = 0; i < left.size(); ++i)
                    {
                        ASSERT_EQ(left[i], expectedLeft[i]) << where << ", sample " << start + (long long)i;
                        ASSERT_EQ(right[i], expectedRight[i]) << where << ", sample " << start + (long long)i;
                    }
                    ASSERT_EQ(subject.getDelay(), reference.getDelay()) << where << ", sample " << start;
                    ASSERT_EQ(subject.getDelayStep(), reference.getDelayStep()) << where;
                    ASSERT_EQ(subject.getPosition(), reference.getPosition()) << where;
                    ASSERT_EQ(subject.isStopped(), reference.isStopped()) << where;
                    ASSERT_EQ(subject.isFrozen(), reference.isFrozen()) << where;
                    ASSERT_EQ(subject.isHeld(), reference.isHeld()) << where;
                    const auto& reads = subject.lastReads();
                    const auto& expectedReads = reference.lastReads();
                    ASSERT_EQ(reads.count, expectedReads.count) << where;
                    for (std::size_t k = 0; k < reads.count; ++k)
                        ASSERT_EQ(reads.delays[k], expectedReads.delays[k]) << where;
                    start = end;
                }
                // The stretches taken at once were there to compare.
                EXPECT_EQ(heldBlocks > 0, c.holds) << where;
                EXPECT_EQ(lawBlocks > 0, c.followsLaw) << where;
            }
}

// ---------------------------------------------------------------------------
// The tape itself

TEST(TapeLine, ReadsBackWithinSinglePrecisionRoundingAndTheNewestSampleExactly)
{
    const int capacity = 1000;
    quorin::TapeLine tape;
    tape.allocate(capacity);
    const auto noise = test::makeNoise<double>(3 * capacity, 17);
    for (size_t n = 0; n < noise.size(); ++n)
        tape.push(noise[n], -0.5 * noise[n]);

    const auto newest = noise.size() - 1;
    EXPECT_EQ(tape.read(0.0).left, noise[newest]);
    EXPECT_EQ(tape.read(0.0).right, -0.5 * noise[newest]);

    // Older samples carry single-precision rounding only: more than 140 dB
    // below full scale, whatever the delay (996.5 reads across the ring's
    // seam).
    for (double delay : {0.25, 1.0, 17.5, 512.125, 996.5, 999.75, 1000.0})
    {
        const auto whole = static_cast<size_t>(delay);
        const auto fraction = delay - static_cast<double>(whole);
        const auto first = noise[newest - whole];
        const auto second = noise[newest - whole - 1];
        const auto expected = first + fraction * (second - first);
        EXPECT_NEAR(tape.read(delay).left, expected, 1.0e-7) << delay;
        EXPECT_NEAR(tape.read(delay).right, -0.5 * expected, 1.0e-7) << delay;
    }
}

TEST(TapeLine, NeverReadsWhatWasWrittenBeforeItWasPreparedOrCleared)
{
    quorin::TapeLine tape;
    tape.allocate(64);
    for (int n = 0; n < 200; ++n)
        tape.push(1.0, 1.0);

    // Prepared again at the same length the memory is kept as it is; a clear
    // keeps it too. Either way the old audio must stay out of reach.
    for (const bool prepareAgain : {true, false})
    {
        if (prepareAgain)
            tape.allocate(64);
        else
            tape.clear();
        for (double delay : {0.0, 0.5, 10.0, 64.0})
            EXPECT_EQ(tape.read(delay).left, 0.0) << prepareAgain << " " << delay;

        tape.push(0.25, 0.25);
        EXPECT_EQ(tape.read(0.0).left, 0.25);
        EXPECT_EQ(tape.read(0.5).left, 0.125);
        EXPECT_EQ(tape.read(1.0).left, 0.0);
        tape.push(0.5, 0.5);
        EXPECT_EQ(tape.read(1.0).left, 0.25);
        EXPECT_EQ(tape.read(1.5).left, 0.125);
        EXPECT_EQ(tape.read(2.0).left, 0.0);
        for (int n = 0; n < 200; ++n)
            tape.push(1.0, 1.0);
    }
}

// A run pushed and read back at one delay (what a held tape does) gives, and
// leaves behind, exactly the tape pushed and read one sample at a time: from
// an empty tape and a full one, across the ring's wrap, at the newest sample
// and at the full capacity, with the samples changed in place after each read.
TEST(TapeLine, ARunReadAtOneDelayIsTheTapeReadSampleBySample)
{
    struct Row
    {
        int capacity;
        int pushedBefore;
        double delay;
        int runLength;
    };
    const Row rows[] = {
        {64, 0, 3.5, 200},  {64, 3, 3.5, 200},    {64, 10, 3.5, 200},         {64, 100, 62.75, 150},
        {64, 100, 0.0, 50}, {64, 100, 0.5, 50},   {64, 5, 64.0, 100},         {64, 300, 64.0, 100},
        {64, 65, 1.0, 3},   {1000, 990, 1.0, 40}, {1000, 2500, 999.25, 1500},
    };
    for (const auto& row : rows)
    {
        const auto where = juce::String(row.capacity) + " " + juce::String(row.pushedBefore) + " " +
                           juce::String(row.delay) + " " + juce::String(row.runLength);
        quorin::TapeLine bySample, asRun;
        bySample.allocate(row.capacity);
        asRun.allocate(row.capacity);
        const auto before = test::makeNoise<double>(row.pushedBefore + 1, 31);
        for (int n = 0; n < row.pushedBefore; ++n)
        {
            bySample.push(before[static_cast<size_t>(n)], -before[static_cast<size_t>(n)]);
            asRun.push(before[static_cast<size_t>(n)], -before[static_cast<size_t>(n)]);
        }

        const auto length = static_cast<size_t>(row.runLength);
        auto expectedLeft = test::makeNoise<double>(row.runLength, 32);
        auto expectedRight = test::makeNoise<double>(row.runLength, 33);
        auto left = expectedLeft;
        auto right = expectedRight;
        for (size_t i = 0; i < length; ++i)
        {
            bySample.push(expectedLeft[i], expectedRight[i]);
            const auto played = bySample.read(row.delay);
            expectedLeft[i] = 0.5 * expectedLeft[i] + played.left;
            expectedRight[i] = 0.5 * expectedRight[i] + played.right;
        }
        {
            quorin::TapeLine::Run run(asRun);
            run.pushEachAndRead(left.data(), right.data(), length, row.delay,
                                [&](size_t i, quorin::TapeLine::StereoSample played)
                                {
                                    left[i] = 0.5 * left[i] + played.left;
                                    right[i] = 0.5 * right[i] + played.right;
                                });
        }
        for (size_t i = 0; i < length; ++i)
        {
            ASSERT_EQ(left[i], expectedLeft[i]) << where << " at " << i;
            ASSERT_EQ(right[i], expectedRight[i]) << where << " at " << i;
        }

        // The tape goes on from where the run left it.
        for (int n = 0; n < 3; ++n)
        {
            for (const double delay : {0.0, 0.5, 1.0, 7.25, static_cast<double>(row.capacity)})
            {
                EXPECT_EQ(asRun.read(delay).left, bySample.read(delay).left) << where << " " << delay;
                EXPECT_EQ(asRun.read(delay).right, bySample.read(delay).right) << where << " " << delay;
            }
            bySample.push(0.25 * n, -0.25 * n);
            asRun.push(0.25 * n, -0.25 * n);
        }
    }
}

// Read faster than real time, the tape keeps what still fits below half the
// rate once played back and lets nothing above it fold back over the band.
TEST(TapeLine, ReadFasterThanRealTimeFoldsNothingBack)
{
    struct Row
    {
        double speed;
        double cyclesPerSample; // of the recorded sine
        bool kept;
    };
    const Row rows[] = {
        {4.0, 0.05, true}, {4.0, 0.2, false}, {4.0, 0.45, false}, {1.5, 0.15, true},
        {1.5, 0.4, false}, {8.0, 0.02, true}, {8.0, 0.1, false},  {12.0, 0.1, false},
    };
    const int length = 20000;
    for (const auto& row : rows)
    {
        quorin::TapeLine tape;
        tape.allocate(length);
        for (int n = 0; n < length; ++n)
        {
            const auto value = std::sin(2.0 * juce::MathConstants<double>::pi * row.cyclesPerSample * n);
            tape.push(value, -value);
        }

        // The head runs from 18000 samples back towards the newest at `speed`.
        double energy = 0.0;
        int reads = 0;
        for (double delay = 18000.0; delay > 2000.0; delay -= row.speed, ++reads)
        {
            const auto played = tape.read(delay, row.speed);
            energy += played.left * played.left;
            EXPECT_NEAR(played.right, -played.left, 1.0e-12);
        }
        const auto rmsDb = 10.0 * std::log10(energy / reads) - 10.0 * std::log10(0.5);
        if (row.kept)
            EXPECT_NEAR(rmsDb, 0.0, 0.1) << row.speed << " " << row.cyclesPerSample;
        else
            EXPECT_LT(rmsDb, row.speed > quorin::FastReadKernel::fastestStretch ? -20.0 : -60.0)
                << row.speed << " " << row.cyclesPerSample;
    }

    // At real time and slower it reads as the plain linear read does.
    quorin::TapeLine tape;
    tape.allocate(100);
    const auto noise = test::makeNoise<double>(300, 5);
    for (const auto value : noise)
        tape.push(value, value);
    for (double speed : {1.0, 0.5, -1.0})
        for (double delay : {0.0, 3.25, 50.5})
            EXPECT_EQ(tape.read(delay, speed).left, tape.read(delay).left) << speed << " " << delay;
}

// ---------------------------------------------------------------------------
// Vibrato voices

TEST(DetuneVibratoVoice, SweepsItsDelayBetweenZeroAndTheFullDepth)
{
    const double rate = 48000.0;
    quorin::Vibrato<double> voice;
    voice.prepare({rate, 512, 2});
    ASSERT_EQ(voice.getMaxDelaySamples(), 96u); // 2 ms
    voice.setRate(2.4111);
    voice.setDepthTarget(1.0);

    // The ramp input turns the output into the delay: y = c (n - d).
    double shortest = 1.0e9, longest = 0.0;
    long long n = 0;
    std::vector<double> left(512), right(512), delays(512);
    for (int block = 0; block < 300; ++block)
    {
        for (int i = 0; i < 512; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = rampScale * static_cast<double>(n + i);
        voice.process(left.data(), right.data(), delays.data(), left.size());
        for (int i = 0; i < 512; ++i, ++n)
            if (n > static_cast<long long>(rate)) // past the 0.3 s depth glide
            {
                const auto delay = static_cast<double>(n) - left[static_cast<size_t>(i)] / rampScale;
                shortest = std::min(shortest, delay);
                longest = std::max(longest, delay);
            }
    }
    EXPECT_EQ(voice.getDepth(), 1.0);
    // While the depth glided the LFO followed it; at rest it runs at rate x depth.
    EXPECT_NEAR(voice.getLfo().getRate(), 2.4111, 1.0e-9);
    EXPECT_NEAR(shortest, 0.0, 0.05);
    EXPECT_NEAR(longest, 96.0, 0.05);
}

TEST(DetuneVibratoVoice, SpeedChangeWaitsForTheNextDepthGlide)
{
    quorin::DetuneVibrato vibrato;
    vibrato.prepare({48000.0, 256, 2});
    vibrato.setActive(true);
    vibrato.setRange(0.5f);
    juce::AudioBuffer<double> buffer(2, 256);
    buffer.clear();
    for (int block = 0; block < 100; ++block) // 0.53 s: the glide is over
        vibrato.process(juce::dsp::AudioBlock<double>(buffer));
    const auto steadyRate = vibrato.getVoice(0).getLfo().getRate();
    EXPECT_NEAR(steadyRate, quorin::DetuneVibrato::baseRates[0] * 0.5, 1.0e-6);

    vibrato.setSpeed(1.0f);
    vibrato.process(juce::dsp::AudioBlock<double>(buffer));
    EXPECT_EQ(vibrato.getVoice(0).getLfo().getRate(), steadyRate);

    vibrato.setRange(1.0f);
    for (int block = 0; block < 100; ++block)
        vibrato.process(juce::dsp::AudioBlock<double>(buffer));
    EXPECT_NEAR(vibrato.getVoice(0).getLfo().getRate(), quorin::DetuneVibrato::baseRates[0] * 2.0, 1.0e-6);
}

TEST(DetuneVibratoVoice, RangeZeroGlidesToAStillPassThrough)
{
    quorin::DetuneVibrato vibrato;
    vibrato.prepare({48000.0, 480, 2});
    vibrato.setActive(true);
    vibrato.setRange(0.5f);
    const auto noise = test::makeNoise<double>(480, 11);
    juce::AudioBuffer<double> buffer;
    for (int block = 0; block < 50; ++block)
    {
        test::fillAllChannels(buffer, 2, noise);
        vibrato.process(juce::dsp::AudioBlock<double>(buffer));
    }

    vibrato.setRange(0.0f);
    for (int block = 0; block < 31; ++block) // 0.3 s glide
    {
        test::fillAllChannels(buffer, 2, noise);
        vibrato.process(juce::dsp::AudioBlock<double>(buffer));
    }
    test::fillAllChannels(buffer, 2, noise);
    vibrato.process(juce::dsp::AudioBlock<double>(buffer));
    for (std::size_t voice = 0; voice < quorin::DetuneVibrato::numVoices; ++voice)
    {
        EXPECT_EQ(vibrato.getVoice(voice).getDepth(), 0.0);
        EXPECT_EQ(vibrato.getVoice(voice).getLfo().getPhase(), 0.0);
    }
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_TRUE(test::isBitIdentical(buffer.getReadPointer(channel), noise.data(), 480));
}

// A voice reads its samples' origins beside the audio, both channels as one
// pair. Whatever the block and wherever its depth glides, rides or rests,
// every origin must be the one an origin line of the channel alone reads at
// the delays the voice reports.
TEST(DetuneVibratoVoice, OriginsMatchAChannelByChannelReadThroughGlideRideAndRest)
{
    struct Phase
    {
        double depthTarget;
        int samples;
    };
    const Phase phases[] = {{0.7, 40000}, {0.0, 32000}, {0.0, 3000}, {1.0, 32000}};
    for (const auto rate : {44100.0, 96000.0})
        for (const auto blockSize : {1, 37, 512})
        {
            quorin::Vibrato<double> voice;
            voice.prepare({rate, 512, 2});
            voice.setRate(3.7449);
            quorin::OriginLine channelByChannel;
            channelByChannel.prepare(static_cast<int>(voice.getMaxDelaySamples()), 2);
            quorin::SampleOriginsBuffer read, expected;
            read.prepare(512);
            expected.prepare(512);

            std::int64_t start = 0;
            std::vector<double> left(512), right(512), delays(512);
            for (const auto& phase : phases)
            {
                voice.setDepthTarget(phase.depthTarget);
                for (int done = 0; done < phase.samples; done += blockSize, start += blockSize)
                {
                    const auto length = static_cast<std::size_t>(blockSize);
                    const auto noise =
                        test::makeNoise<double>(blockSize, static_cast<std::uint32_t>(start % 1000), 0.5);
                    std::copy(noise.begin(), noise.end(), left.begin());
                    std::transform(noise.begin(), noise.end(), right.begin(), [](double x) { return -x; });
                    read.startBlock(start, length);
                    expected.startBlock(start, length);
                    voice.process(left.data(), right.data(), delays.data(), length, &read.block());
                    for (std::size_t channel = 0; channel < 2; ++channel)
                        channelByChannel.process(expected.block(), channel, delays.data());

                    for (std::size_t channel = 0; channel < 2; ++channel)
                        for (std::size_t i = 0; i < length; ++i)
                        {
                            const auto same = [](double a, double b)
                            { return (std::isnan(a) && std::isnan(b)) || a == b; };
                            ASSERT_TRUE(
                                same(read.block().earliest(channel)[i], expected.block().earliest(channel)[i]) &&
                                same(read.block().latest(channel)[i], expected.block().latest(channel)[i]))
                                << rate << " Hz, blocks of " << blockSize << ", sample " << start + std::int64_t(i)
                                << ", channel " << channel;
                        }
                }
            }
            EXPECT_EQ(voice.getDepth(), 1.0);
        }
}

// Voices at rest take in only the newest samples of a long block; once the
// vibrato rides again it must sound, and carry the origins, as if they had
// taken in every sample.
TEST(DetuneVibratoVoice, RestInLongBlocksReturnsAsInShortOnes)
{
    for (const auto rate : {44100.0, 96000.0})
    {
        constexpr int longBlock = 1024, shortBlock = 8, restSamples = 3 * longBlock, rideSamples = 4 * longBlock;
        const auto noise = test::makeNoise<double>(restSamples + rideSamples, 17, 0.5);
        struct Run
        {
            quorin::DetuneVibrato vibrato;
            quorin::SampleOriginsBuffer origins;
            std::vector<double> left, right, earliest, latest;
        };
        Run runs[2];
        for (auto& run : runs)
        {
            run.vibrato.prepare({rate, longBlock, 2});
            run.vibrato.setRange(0.8f);
            run.origins.prepare(longBlock);
        }
        const auto process = [&](Run& run, int start, int length)
        {
            juce::AudioBuffer<double> buffer(2, length);
            for (int i = 0; i < length; ++i)
            {
                buffer.setSample(0, i, noise[static_cast<size_t>(start + i)]);
                buffer.setSample(1, i, -noise[static_cast<size_t>(start + i)]);
            }
            run.origins.startBlock(start, static_cast<std::size_t>(length));
            run.vibrato.process(juce::dsp::AudioBlock<double>(buffer), &run.origins.block());
            for (int i = 0; i < length; ++i)
            {
                run.left.push_back(buffer.getSample(0, i));
                run.right.push_back(buffer.getSample(1, i));
                run.earliest.push_back(run.origins.block().earliest(1)[i]);
                run.latest.push_back(run.origins.block().latest(1)[i]);
            }
        };

        // At rest in long blocks against short ones; then both ride alike.
        for (int start = 0; start < restSamples; start += longBlock)
            process(runs[0], start, longBlock);
        for (int start = 0; start < restSamples; start += shortBlock)
            process(runs[1], start, shortBlock);
        for (auto& run : runs)
        {
            run.vibrato.setActive(true);
            run.vibrato.calculateDepth();
            for (int start = restSamples; start < restSamples + rideSamples; start += longBlock / 4)
                process(run, start, longBlock / 4);
        }

        EXPECT_NE(runs[0].left.back(), noise.back()) << rate << ": the vibrato rides";
        EXPECT_EQ(runs[0].left, runs[1].left) << rate;
        EXPECT_EQ(runs[0].right, runs[1].right) << rate;
        EXPECT_EQ(runs[0].earliest, runs[1].earliest) << rate;
        EXPECT_EQ(runs[0].latest, runs[1].latest) << rate;
    }
}

// ---------------------------------------------------------------------------
// The Detune stage: transport and vibrato driven by the mid-bar switch and the
// Detune tab.

class DetuneStageTest : public ::testing::Test
{
protected:
    void prepare(double rate, int blockSize)
    {
        sampleRate = rate;
        maximumBlockSize = blockSize;
        stage.prepare({rate, static_cast<juce::uint32>(blockSize), 2});
    }

    // Runs `numSamples` of a 1 kHz tone through the stage in blocks.
    void run(int numSamples)
    {
        juce::AudioBuffer<double> buffer(2, maximumBlockSize);
        for (int done = 0; done < numSamples; done += maximumBlockSize)
        {
            const auto length = std::min(maximumBlockSize, numSamples - done);
            for (int i = 0; i < length; ++i)
                buffer.setSample(0, i, std::sin(test::twoPi * 1000.0 * static_cast<double>(elapsed + i) / sampleRate));
            buffer.copyFrom(1, 0, buffer, 0, 0, length);
            stage.process(juce::dsp::AudioBlock<double>(buffer).getSubBlock(0, static_cast<size_t>(length)));
            elapsed += length;
        }
    }

    test::PluginStateHost host;
    quorin::DetuneStage stage{host.state()};
    double sampleRate = 48000.0;
    int maximumBlockSize = 512;
    long long elapsed = 0;
};

TEST_F(DetuneStageTest, AtRestLeavesEveryBlockUntouched)
{
    for (int blockSize : test::testBlockSizes())
    {
        prepare(48000.0, blockSize);
        const auto noise = test::makeNoise<double>(4096, 5);
        juce::AudioBuffer<double> buffer, original;
        test::fillAllChannels(buffer, 2, noise);
        original.makeCopyOf(buffer);
        test::processInBlocks(buffer, blockSize, [&](juce::dsp::AudioBlock<double>& block) { stage.process(block); });
        EXPECT_TRUE(test::isBitIdentical(buffer, original)) << blockSize;
        EXPECT_EQ(stage.getVibrato().getVoice(0).getLfo().getPhase(), 0.0);
    }
}

TEST_F(DetuneStageTest, SwitchStopsTheTapeOverTheDefaultStopTime)
{
    prepare(48000.0, 480);
    run(480); // takes the parameters: 2000 ms for every time
    stage.setEngaged(true);
    run(96000 - 480);
    EXPECT_FALSE(stage.getTransport().isStopped());
    run(480);
    EXPECT_TRUE(stage.getTransport().isStopped());
    EXPECT_NEAR(stage.getTransport().getDelay(), 48000.0, 1.0e-6);

    // The vibrato rode on the moving tape: its depth reached the range (30 %).
    EXPECT_NEAR(stage.getVibrato().getVoice(0).getDepth(), 0.3, 1.0e-7);
    EXPECT_TRUE(stage.getVibrato().isActive());

    // Released, the tape rewinds with the vibrato fading out, and comes to rest.
    stage.setEngaged(false);
    run(480);
    EXPECT_FALSE(stage.getVibrato().isActive());
    run(48000 * 3);
    EXPECT_FALSE(stage.getTransport().isMoving());
}

// Held, the tape plays each sample from as far back as it stands: on both
// channels, every sample's origin is the input sample that far back.
TEST_F(DetuneStageTest, AHeldTapeTakesEachSampleFromItsLagBack)
{
    for (const auto rate : {44100.0, 96000.0})
        for (const int blockSize : {37, 512})
        {
            prepare(rate, blockSize);
            run(blockSize); // takes the parameters: 2000 ms for every time
            stage.setEngaged(true);
            // Stopped after 2 s and wound back as far as it goes 2 s later.
            run(static_cast<int>(4.5 * rate));
            ASSERT_TRUE(stage.getTransport().isHeld()) << rate << " " << blockSize;
            const auto lag = stage.getTransport().getDelay();

            quorin::SampleOriginsBuffer origins;
            origins.prepare(static_cast<std::size_t>(blockSize));
            juce::AudioBuffer<double> buffer;
            test::fillAllChannels(buffer, 2, test::makeNoise<double>(blockSize, 9));
            for (int block = 0; block < 3; ++block, elapsed += blockSize)
            {
                origins.startBlock(elapsed, static_cast<std::size_t>(blockSize));
                stage.process(juce::dsp::AudioBlock<double>(buffer), &origins.block());
                for (std::size_t channel = 0; channel < quorin::SampleOrigins::numChannels; ++channel)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto expected = static_cast<double>(elapsed + i) - lag;
                        ASSERT_EQ(origins.block().earliest(channel)[i], expected) << rate << " " << blockSize;
                        ASSERT_EQ(origins.block().latest(channel)[i], expected) << rate << " " << blockSize;
                    }
            }
        }
}

TEST_F(DetuneStageTest, SyncedTimesFollowTheHostTempo)
{
    struct Case
    {
        const char* name;
        bool playHead;
        juce::Optional<double> tempo;
        float division;
        double expectedMs;
    };
    const Case cases[] = {
        {"no play head: 120 bpm", false, {}, 13.0f, 500.0},
        {"position without tempo: 120 bpm", true, {}, 13.0f, 500.0},
        {"90 bpm quarter", true, 90.0, 13.0f, 60000.0 / 90.0},
        {"140 bpm dotted 1/16", true, 140.0, 8.0f, 0.375 * 60000.0 / 140.0},
        {"first division is 1/64 t", true, 120.0, 0.0f, 500.0 / 24.0},
        // Four bars at 30 bpm is 32 s; the transport holds it at its longest time.
        {"4 bars at 30 bpm", true, 30.0, 21.0f, quorin::Detune::longestTimeMs},
    };

    prepare(48000.0, 512);
    for (const auto& c : cases)
    {
        if (c.playHead)
            host.setHostTempo(c.tempo);
        else
            host.removePlayHead();
        // The sync switches are turned on afresh, which takes the divisions at the tempo of now.
        host.set("detuneStopSync", 0.0f);
        host.set("detuneRecoverSync", 0.0f);
        run(512);
        host.set("downimeSync", c.division);
        host.set("uptimeSync", c.division);
        host.set("detuneStopSync", 1.0f);
        host.set("detuneRecoverSync", 1.0f);
        run(512);
        const auto expectedSamples = static_cast<double>(static_cast<float>(c.expectedMs)) * 0.001 * 48000.0;
        EXPECT_NEAR(stage.getTransport().getStopSamples(), expectedSamples, 1.0e-3 * expectedSamples) << c.name;
        EXPECT_NEAR(stage.getTransport().getRecoverSamples(), expectedSamples, 1.0e-3 * expectedSamples) << c.name;
    }
}

TEST_F(DetuneStageTest, RewindDivisionZeroSwitchesTheRewindOff)
{
    prepare(48000.0, 512);
    host.set("uptime2Sync", 0.0f);
    host.set("detuneRewindSync", 1.0f);
    run(512);
    EXPECT_TRUE(stage.getTransport().isRewindOff());

    host.set("uptime2Sync", 1.0f); // "1/64": 31.25 ms at 120 bpm
    run(512);
    EXPECT_FALSE(stage.getTransport().isRewindOff());
    EXPECT_NEAR(stage.getTransport().getRewindSamples(), 31.25 * 48.0, 1.0e-3);
}

TEST_F(DetuneStageTest, ATimeChangesOnlyThroughItsActiveSource)
{
    prepare(48000.0, 512);
    host.setHostTempo(120.0);
    host.set("downimeSync", 13.0f);
    host.set("detuneStopSync", 1.0f);
    run(512);
    ASSERT_NEAR(stage.getTransport().getStopSamples(), 24000.0, 1.0e-3);

    // Milliseconds moved while synced: nothing. A tempo change alone: nothing.
    host.set("downtime", 1000.0f);
    host.setHostTempo(60.0);
    run(512);
    EXPECT_NEAR(stage.getTransport().getStopSamples(), 24000.0, 1.0e-3);

    // The division moved: the time is taken again, at the tempo of now.
    host.set("downimeSync", 14.0f); // "1/4 d" at 60 bpm: 1500 ms
    run(512);
    EXPECT_NEAR(stage.getTransport().getStopSamples(), 72000.0, 1.0e-3);

    // Sync off: the millisecond value set earlier applies.
    host.set("detuneStopSync", 0.0f);
    run(512);
    EXPECT_NEAR(stage.getTransport().getStopSamples(), 48000.0, 1.0e-3);
    host.set("downtime", 250.0f);
    run(512);
    EXPECT_NEAR(stage.getTransport().getStopSamples(), 12000.0, 1.0e-3);
}

TEST_F(DetuneStageTest, FreezeOptionReachesTheTransport)
{
    prepare(48000.0, 480);
    host.set("freeze", 1.0f);
    stage.setEngaged(true);
    run(48000);
    stage.setEngaged(false);
    run(4800);
    EXPECT_TRUE(stage.getTransport().isFrozen());
    EXPECT_FALSE(stage.getVibrato().isActive());

    host.set("freeze", 0.0f);
    run(480);
    EXPECT_FALSE(stage.getTransport().isFrozen());
}

TEST_F(DetuneStageTest, TimesFollowARateChange)
{
    prepare(44100.0, 512);
    run(512);
    ASSERT_NEAR(stage.getTransport().getStopSamples(), 88200.0, 1.0e-6);
    prepare(96000.0, 512);
    EXPECT_NEAR(stage.getTransport().getStopSamples(), 192000.0, 1.0e-6);
}

TEST_F(DetuneStageTest, RunsWithoutAllocatingAndStaysClean)
{
    for (double rate : test::testSampleRates())
    {
        prepare(rate, 441);
        run(441);
        std::vector<double> output;
        output.reserve(static_cast<size_t>(rate) * 8);
        juce::AudioBuffer<double> buffer(2, 441);
        const auto noise = test::makeNoise<double>(441, 13);
        {
            test::AllocationCounter counter;
            for (int block = 0; block * 441 < static_cast<int>(rate) * 4; ++block)
            {
                if (block % 200 == 0)
                    stage.setEngaged(block % 400 == 0);
                for (int channel = 0; channel < 2; ++channel)
                    buffer.copyFrom(channel, 0, noise.data(), 441);
                stage.process(juce::dsp::AudioBlock<double>(buffer));
                for (int i = 0; i < 441; ++i)
                    output.push_back(buffer.getSample(0, i));
            }
            EXPECT_EQ(counter.count(), 0u) << rate;
        }
        EXPECT_TRUE(test::isCleanSignal(output.data(), static_cast<int>(output.size()))) << rate;
        stage.setEngaged(false);
    }
}
} // namespace
