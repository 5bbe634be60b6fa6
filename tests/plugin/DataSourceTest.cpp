/*
 * Checks DataSource, which takes audio blocks through pushSamples, cuts them into frames of
 * fftSize samples, and keeps a running average of each bin's magnitude, read in decibels with a
 * floor of -96. The tests cover the reported size and rate, accuracy on a sine, how fast the
 * average settles, frames spanning blocks, how stereo is folded to one signal, non-finite input,
 * allocation in pushSamples, and FrameExchange, which passes whole frames from the audio thread to
 * a reader.
 */
#include "plugin/DataSource.h"
#include "support/AllocationCounter.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// 1024, as ReportsSizeAndSampleRate asserts; bin 1024 - k mirrors bin k.
constexpr int fftSize = quorin::DataSource::fftSize;

// Feeds `signal` (mono, or the same per channel) in blocks of `blockSize`.
void feed(quorin::DataSource& source, const std::vector<float>& left, const std::vector<float>* right, int blockSize)
{
    const int numChannels = right != nullptr ? 2 : 1;
    juce::AudioBuffer<float> block(numChannels, blockSize);
    for (size_t start = 0; start < left.size(); start += static_cast<size_t>(blockSize))
    {
        const int length = static_cast<int>(std::min(left.size() - start, static_cast<size_t>(blockSize)));
        block.setSize(numChannels, length, false, false, true);
        block.copyFrom(0, 0, left.data() + start, length);
        if (right != nullptr)
            block.copyFrom(1, 0, right->data() + start, length);
        source.pushSamples(block);
    }
}

void feed(quorin::DataSource& source, const std::vector<float>& signal, int blockSize = 512)
{
    feed(source, signal, nullptr, blockSize);
}

// A frequency of bin * sampleRate / fftSize puts exactly `bin` cycles in each frame, e.g. bin 10
// at 44100 Hz is about 430.7 Hz, so the sine lands on one bin.
std::vector<float> binSine(int bin, double sampleRate, int numSamples, double amplitude = 1.0)
{
    return test::makeSine<float>(bin * sampleRate / fftSize, sampleRate, numSamples, amplitude);
}

// Decibels to amplitude: -6.0206 dB gives 0.5.
double linear(float decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

//==============================================================================
TEST(DataSource, ReportsSizeAndSampleRate)
{
    quorin::DataSource source;
    EXPECT_EQ(source.getFFTSize(0), 1024);
    // Before prepare the rate reads 44100.
    EXPECT_EQ(source.getSamplerate(0), 44100);
    source.prepare(48000.0);
    EXPECT_EQ(source.getSamplerate(0), 48000);
    // 44100.9 reads 44100: the rate is cut to a whole number, not rounded.
    source.prepare(44100.9);
    EXPECT_EQ(source.getSamplerate(0), 44100);
}

TEST(DataSource, DecibelsHaveAFloorAtMinus96)
{
    // About 1.585e-5: below it every level reads -96, above it the level follows 20 log10.
    const double threshold = std::pow(10.0, -96.0 / 20.0);
    EXPECT_FLOAT_EQ(quorin::DataSource::toDecibels(0.0), -96.0f);
    EXPECT_FLOAT_EQ(quorin::DataSource::toDecibels(threshold * 0.999), -96.0f);
    EXPECT_NEAR(quorin::DataSource::toDecibels(threshold), -96.0f, 1e-4f);
    EXPECT_NEAR(quorin::DataSource::toDecibels(threshold * 1.01), -96.0f + 20.0f * std::log10(1.01f), 1e-4f);
    EXPECT_FLOAT_EQ(quorin::DataSource::toDecibels(1.0), 0.0f);
    EXPECT_FLOAT_EQ(quorin::DataSource::toDecibels(0.1), -20.0f);
}

TEST(DataSource, SilenceAndAnIncompleteFrameReadTheFloor)
{
    quorin::DataSource source;
    source.prepare(44100.0);
    // One sample short of a full frame, so no frame is complete and every bin reads the floor.
    feed(source, binSine(10, 44100.0, fftSize - 1));
    for (int bin = 0; bin < fftSize; ++bin)
        ASSERT_FLOAT_EQ(source.getMagnitudeInDecibel(bin, 0), -96.0f) << bin;

    quorin::DataSource silent;
    silent.prepare(44100.0);
    feed(silent, std::vector<float>(10 * fftSize, 0.0f));
    for (int bin = 0; bin < fftSize; ++bin)
        ASSERT_FLOAT_EQ(silent.getMagnitudeInDecibel(bin, 0), -96.0f) << bin;
}

// A steady sine on bin 10 reads 0 dB there and in its mirror, and is the peak.
TEST(DataSource, SineOnABinPeaksAtThatBin)
{
    for (double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        for (int blockSize : {64, 500, 4096})
        {
            quorin::DataSource source;
            source.prepare(sampleRate);
            // Four seconds of sine, long enough for the average to settle at any of these rates.
            feed(source, binSine(10, sampleRate, static_cast<int>(4 * sampleRate)), blockSize);

            EXPECT_NEAR(source.getMagnitudeInDecibel(10, 0), 0.0f, 0.01f) << sampleRate << ' ' << blockSize;
            // Bin 1014 is fftSize - 10, the mirror of bin 10.
            EXPECT_NEAR(source.getMagnitudeInDecibel(1014, 0), 0.0f, 0.01f) << sampleRate << ' ' << blockSize;
            for (int bin = 0; bin <= fftSize / 2; ++bin)
            {
                if (bin == 10)
                    continue;
                // Only the lower half up to fftSize / 2 is checked, since the upper half mirrors
                // it.
                ASSERT_LT(source.getMagnitudeInDecibel(bin, 0), -60.0f) << sampleRate << ' ' << bin;
            }
        }
    }
}

TEST(DataSource, HalfAmplitudeReadsMinus6Decibels)
{
    quorin::DataSource source;
    source.prepare(44100.0);
    feed(source, binSine(100, 44100.0, 4 * 44100, 0.5));
    EXPECT_NEAR(source.getMagnitudeInDecibel(100, 0), -6.0206f, 0.01f);
}

// The average reaches 99 % of a step after one second of output, not before.
TEST(DataSource, AverageSettlesTo99PercentInOneSecond)
{
    for (double sampleRate : {44100.0, 48000.0, 88200.0})
    {
        quorin::DataSource source;
        source.prepare(sampleRate);
        // At 44100 Hz about 43.07 frames a second: 38 frames (floor of 38.76) stay below 0.99, and
        // 44 frames (ceil of 43.07), six more, reach at least 0.99 but stay below 0.995.
        const double framesPerSecond = sampleRate / fftSize;

        const int framesBefore = static_cast<int>(std::floor(0.9 * framesPerSecond));
        feed(source, binSine(10, sampleRate, framesBefore * fftSize));
        EXPECT_LT(linear(source.getMagnitudeInDecibel(10, 0)), 0.99) << sampleRate;

        const int framesAfter = static_cast<int>(std::ceil(framesPerSecond));
        feed(source, binSine(10, sampleRate, (framesAfter - framesBefore) * fftSize));
        EXPECT_GE(linear(source.getMagnitudeInDecibel(10, 0)), 0.99) << sampleRate;
        EXPECT_LT(linear(source.getMagnitudeInDecibel(10, 0)), 0.995) << sampleRate;
    }
}

TEST(DataSource, FramesRunAcrossBlocks)
{
    quorin::DataSource source;
    source.prepare(44100.0);
    const auto sine = binSine(10, 44100.0, 2048);

    // Blocks of 100: the frame completes within the eleventh block.
    juce::AudioBuffer<float> block(1, 100);
    // Ten blocks of 100 leave 1000 samples, short of 1024, so the level reads the floor before
    // every push. The eleventh push brings 1100 samples and completes the first frame.
    for (int b = 0; b < 11; ++b)
    {
        EXPECT_FLOAT_EQ(source.getMagnitudeInDecibel(10, 0), -96.0f) << b;
        block.copyFrom(0, 0, sine.data() + b * 100, 100);
        source.pushSamples(block);
    }
    // The fraction of the step the average reaches after one frame.
    const double afterOneFrame = linear(source.getMagnitudeInDecibel(10, 0));

    // One block of 2048 completes two frames more.
    quorin::DataSource twoFrames;
    twoFrames.prepare(44100.0);
    // One block of 2048 samples completes two whole frames at once.
    feed(twoFrames, sine, 2048);
    const double afterTwoFrames = linear(twoFrames.getMagnitudeInDecibel(10, 0));

    // First frame: c; second: c + (1 - c) c.
    EXPECT_NEAR(afterTwoFrames, afterOneFrame * (2.0 - afterOneFrame), 1e-4);
}

TEST(DataSource, StereoFeedsTheLargerSignedSample)
{
    // Twenty frames of noise.
    const auto left = test::makeNoise<float>(20 * fftSize, 5);
    std::vector<float> inverted(left.size()), rectified(left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        inverted[i] = -left[i];
        rectified[i] = std::abs(left[i]);
    }

    auto spectrumOf = [](const std::vector<float>& l, const std::vector<float>* r)
    {
        quorin::DataSource source;
        source.prepare(48000.0);
        feed(source, l, r, 256);
        std::vector<float> levels;
        for (int bin = 0; bin < fftSize; ++bin)
            levels.push_back(source.getMagnitudeInDecibel(bin, 0));
        return levels;
    };

    // Two equal channels read exactly like the same signal in mono.
    EXPECT_EQ(spectrumOf(left, &left), spectrumOf(left, nullptr));
    // Taking the larger of left and -left gives |left| at each sample, e.g. 0.3 against -0.3 gives
    // 0.3, and -0.2 against 0.2 gives 0.2: the rectified signal.
    EXPECT_EQ(spectrumOf(left, &inverted), spectrumOf(rectified, nullptr));
    // Shows that the inverted right channel changes what is fed.
    EXPECT_NE(spectrumOf(left, &inverted), spectrumOf(left, nullptr));
}

TEST(DataSource, NonFiniteOutputDoesNotStickInTheAverage)
{
    quorin::DataSource source;
    source.prepare(44100.0);
    // One frame holding a NaN and an infinity, then four seconds of sine; afterwards every bin is
    // finite and bin 10 reaches 0 dB as in a clean run.
    std::vector<float> broken(fftSize, 0.0f);
    broken[100] = std::numeric_limits<float>::quiet_NaN();
    broken[200] = std::numeric_limits<float>::infinity();
    feed(source, broken);
    feed(source, binSine(10, 44100.0, 4 * 44100));

    for (int bin = 0; bin < fftSize; ++bin)
        ASSERT_TRUE(std::isfinite(source.getMagnitudeInDecibel(bin, 0))) << bin;
    EXPECT_NEAR(source.getMagnitudeInDecibel(10, 0), 0.0f, 0.01f);
}

TEST(DataSource, PushingAndPublishingAllocateNothing)
{
    quorin::DataSource source;
    source.prepare(44100.0);
    const auto sine = binSine(10, 44100.0, 4 * fftSize);
    // Four frames in one stereo block, built before the counter starts so only pushSamples is
    // counted.
    juce::AudioBuffer<float> block(2, 4 * fftSize);
    block.copyFrom(0, 0, sine.data(), block.getNumSamples());
    block.copyFrom(1, 0, sine.data(), block.getNumSamples());

    test::AllocationCounter counter;
    source.pushSamples(block);
    EXPECT_EQ(counter.count(), 0u);
    // Confirms the counted push did complete frames.
    EXPECT_GT(source.getMagnitudeInDecibel(10, 0), -96.0f);
}

//==============================================================================
// Every frame the reader gets is one the writer published whole: all elements
// carry the same serial number, and serial numbers never go back.
TEST(FrameExchange, ReaderOnlySeesWholeFramesInOrder)
{
    using Frame = std::array<std::int64_t, 256>;
    // The writer fills frameToWrite and calls publish; the reader takes latestFrame. A torn frame
    // would show mixed serials.
    quorin::FrameExchange<Frame> exchange;
    constexpr std::int64_t framesToWrite = 200000;
    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            for (std::int64_t serial = 1; serial <= framesToWrite; ++serial)
            {
                exchange.frameToWrite().fill(serial);
                exchange.publish();
            }
            done = true;
        });

    std::int64_t lastSeen = 0;
    std::int64_t reads = 0;
    bool whole = true, ordered = true;
    // Keeps reading until the writer is done, and at least once, so `whole` and `ordered` are
    // never vacuous.
    while (!done || reads == 0)
    {
        const auto& frame = exchange.latestFrame();
        const auto serial = frame[0];
        for (auto element : frame)
            whole = whole && element == serial;
        ordered = ordered && serial >= lastSeen;
        lastSeen = serial;
        ++reads;
    }
    writer.join();

    EXPECT_TRUE(whole);
    EXPECT_TRUE(ordered);
    // After the join the reader sees the last frame published.
    EXPECT_EQ(exchange.latestFrame()[0], framesToWrite);
}

TEST(DataSource, ReadingWhileTheAudioThreadPublishes)
{
    quorin::DataSource source;
    source.prepare(44100.0);
    std::atomic<bool> done{false};

    std::thread audio(
        [&]
        {
            const auto sine = binSine(10, 44100.0, 512);
            juce::AudioBuffer<float> block(2, 512);
            block.copyFrom(0, 0, sine.data(), 512);
            block.copyFrom(1, 0, sine.data(), 512);
            // 4000 blocks of 512 samples are 2000 frames, read concurrently by the loop below.
            for (int b = 0; b < 4000; ++b)
                source.pushSamples(block);
            done = true;
        });

    float previous = -96.0f;
    bool rising = true;
    while (!done)
    {
        // With a steady sine the average only grows.
        const float level = source.getMagnitudeInDecibel(10, 0);
        // The level may repeat between reads but must never fall.
        rising = rising && level >= previous;
        previous = level;
        for (int bin = 0; bin <= fftSize / 2; ++bin)
            ASSERT_TRUE(std::isfinite(source.getMagnitudeInDecibel(bin, 0)));
    }
    audio.join();

    EXPECT_TRUE(rising);
    // After the audio thread ends the average has settled on the full-scale sine.
    EXPECT_NEAR(source.getMagnitudeInDecibel(10, 0), 0.0f, 0.01f);
}
} // namespace
