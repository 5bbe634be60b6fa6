#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorin
{
// Where each sample of a block came from: the input samples, counted from the
// engine's preparation, whose audio the first equaliser bank processed and
// which the stages behind it then delayed, read back and mixed into this
// sample. They travel with the audio through every stage that delays it, each
// written beside its samples and read back at the same delays, so that the
// stages behind the tape know exactly what each sample went through in front
// of it.
//
// Each channel holds, per sample, the earliest and the latest input sample it
// was made from: the same time for audio read from one place (interpolated
// like the audio between two samples), a span where a stage mixes several
// reads. A sample made of nothing recorded (a delay line still empty) has no
// origin: NaN in both.
//
// This is a view of origins a SampleOriginsBuffer holds, as an AudioBlock is
// of samples: a stage that runs its block in pieces hands each piece its own
// view, so that nothing another stage looks at is ever narrowed.
class SampleOrigins
{
public:
    static constexpr std::size_t numChannels = 2;

    // No samples.
    SampleOrigins() = default;

    // Samples `start` to start + numSamples - 1 of this view (as many of them as it holds).
    SampleOrigins piece(std::size_t start, std::size_t numSamples) const noexcept;

    std::size_t size() const noexcept { return length; }
    double* earliest(std::size_t channel) const noexcept { return lanes[channel].earliest; }
    double* latest(std::size_t channel) const noexcept { return lanes[channel].latest; }

    // Sample `index` of `channel` made from one read at input sample `time`.
    void set(std::size_t channel, std::size_t index, double time) const noexcept
    {
        earliest(channel)[index] = latest(channel)[index] = time;
    }
    // Sample `index` of `channel` mixed with a read made from `earliestTime` to `latestTime`.
    void include(std::size_t channel, std::size_t index, double earliestTime, double latestTime) const noexcept;

    // Keeps the origins as they stand, for a stage that mixes its own output
    // with its input by a wet share that rests at `restingWetShare` through
    // these samples (none: it moves). A fully wet share takes none of the
    // kept origins, so then nothing is kept.
    void keepAsDry(std::optional<float> restingWetShare) const noexcept;
    // The samples made of their processed origins and the kept ones by that share.
    void mixWithDry(std::optional<float> restingWetShare) const noexcept;

    // Whether both channels came from the same input samples throughout.
    bool channelsAlike() const noexcept;

    // Each channel made of both, as a mono sum makes it.
    void joinChannels() const noexcept;

    // The earlier and the later of two origins, either of which may be none.
    static double earlierOf(double a, double b) noexcept
    {
        return std::isnan(a) ? b : (std::isnan(b) ? a : std::min(a, b));
    }
    static double laterOf(double a, double b) noexcept
    {
        return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b));
    }

private:
    friend class SampleOriginsBuffer;

    struct Lane
    {
        double* earliest = nullptr;
        double* latest = nullptr;
    };

    std::array<Lane, numChannels> lanes{};
    // Where keepAsDry() keeps the same samples' origins.
    std::array<Lane, numChannels> dry{};
    std::size_t length = 0;
};

// The origins of the engine's block, and room to keep them as dry.
class SampleOriginsBuffer
{
public:
    // Room for blocks of up to `maximumBlockSize` samples; allocates.
    void prepare(std::size_t maximumBlockSize);

    // A new block of `numSamples`, made in every channel from input samples
    // `first`, first + 1, and so on: the first bank's own output.
    void startBlock(std::int64_t first, std::size_t numSamples) noexcept;

    // The whole block; stays at this address, for stages that follow every block.
    SampleOrigins& block() noexcept { return view; }

private:
    struct Lane
    {
        std::vector<double> earliest;
        std::vector<double> latest;
    };

    std::array<Lane, SampleOrigins::numChannels> lanes;
    std::array<Lane, SampleOrigins::numChannels> dry;
    SampleOrigins view;
};
} // namespace quorin
