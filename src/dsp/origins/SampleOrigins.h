#pragma once

#include <array>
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
class SampleOrigins
{
public:
    static constexpr std::size_t numChannels = 2;

    // Room for blocks of up to `maximumBlockSize` samples; allocates.
    void prepare(std::size_t maximumBlockSize);

    // A new block of `numSamples`, made in every channel from input samples
    // `first`, first + 1, and so on: the first bank's own output.
    void startBlock(std::int64_t first, std::size_t numSamples) noexcept;

    // Narrows everything below to samples `start` to start + numSamples - 1
    // of the block, for a stage that runs it in pieces, until wholeBlock().
    void narrowTo(std::size_t start, std::size_t numSamples) noexcept;
    void wholeBlock() noexcept;

    std::size_t size() const noexcept { return length; }
    double* earliest(std::size_t channel) noexcept { return lanes[channel].earliest.data() + offset; }
    double* latest(std::size_t channel) noexcept { return lanes[channel].latest.data() + offset; }
    const double* earliest(std::size_t channel) const noexcept { return lanes[channel].earliest.data() + offset; }
    const double* latest(std::size_t channel) const noexcept { return lanes[channel].latest.data() + offset; }

    // Sample `index` of `channel` made from one read at input sample `time`.
    void set(std::size_t channel, std::size_t index, double time) noexcept;
    // Sample `index` of `channel` mixed with a read made from `earliestTime` to `latestTime`.
    void include(std::size_t channel, std::size_t index, double earliestTime, double latestTime) noexcept;

    // Keeps the block's origins as they stand, for a stage that mixes its own
    // output with its input by a wet share that rests at `restingWetShare`
    // through the block (none: it moves). A fully wet share takes none of the
    // kept origins, so then nothing is kept.
    void keepAsDry(std::optional<float> restingWetShare) noexcept;
    // The block made of its processed samples and the kept ones by that share.
    void mixWithDry(std::optional<float> restingWetShare) noexcept;

    // Whether both channels came from the same input samples throughout the block.
    bool channelsAlike() const noexcept;

    // Each channel made of both, as a mono sum makes it.
    void joinChannels() noexcept;

private:
    struct Lane
    {
        std::vector<double> earliest;
        std::vector<double> latest;
    };

    std::array<Lane, numChannels> lanes;
    std::array<Lane, numChannels> dry;
    std::size_t blockLength = 0;
    // The samples looked at: `length` from `offset` on.
    std::size_t offset = 0;
    std::size_t length = 0;
};
} // namespace quorin
