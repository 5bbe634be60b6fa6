#pragma once

#include "dsp/afw/LanePair.h"
#include "dsp/origins/SampleOrigins.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace quorin
{
// The origins of the samples in a delay line: written beside them and read
// back at the same delays, by the same rules as afw::dsp::LinearDelayLine
// (a delay clamped to the line's length, one that is negative or not a number
// leaving the last one in force, linear interpolation between the two
// samples around it), so that every sample the line hands out carries where
// it came from. An emptied line hands out samples with no origin.
//
// Like the audio line, the channels of one position lie side by side, each
// position's earliest and latest origin as one pair, so that a sample's span
// is interpolated in one pair operation and two channels that share their
// delays are read at one pair of positions.
class OriginLine
{
public:
    // Sized as the delay line it runs beside, for `numChannels` channels, and emptied; allocates.
    void prepare(int maximumDelayInSamples, std::size_t numChannels)
    {
        totalSize = std::max(4, maximumDelayInSamples + 1);
        stride = std::max(1, static_cast<int>(numChannels));
        line.assign(static_cast<std::size_t>(2 * totalSize * stride), 0.0);
        positions.assign(numChannels, 0);
        reset();
    }

    void reset() noexcept
    {
        std::fill(line.begin(), line.end(), std::numeric_limits<double>::quiet_NaN());
        std::fill(positions.begin(), positions.end(), 0);
    }

    // Pushes the origins of `channel`'s samples into the line and replaces
    // each by the one `delays[i]` samples back.
    template<typename DelayType>
    void process(SampleOrigins& origins, std::size_t channel, const DelayType* delays) noexcept
    {
        if (channel >= positions.size())
            return;
        auto delay = current;
        run(origins, channel,
            [delays, &delay, this](std::size_t i)
            {
                delay = delayFor(static_cast<double>(delays[i]), delay);
                return delay;
            });
        current = delay;
    }

    // The same with one delay for the whole block.
    void process(SampleOrigins& origins, std::size_t channel, double delay) noexcept
    {
        if (channel >= positions.size())
            return;
        current = delayFor(delay, current);
        const auto constant = current;
        // A whole delay reads each origin as it was written (interpolating
        // by a fraction of 0 keeps the first sample, origin or none).
        if (constant.fraction == 0.0)
            runWhole(origins, channel, constant.whole);
        else
            run(origins, channel, [constant](std::size_t) { return constant; });
    }

    // Both channels of a two-channel line with the same delay per sample: the
    // same origins as processing channel 0 and then channel 1 with `delays`
    // (for delays that are not negative), both channels read at one pair of
    // positions, as LinearDelayLine::processStereo() reads the audio.
    template<typename DelayType>
    void processStereo(SampleOrigins& origins, const DelayType* delays) noexcept
    {
        if (!runsAsPair())
        {
            process(origins, 0, delays);
            process(origins, 1, delays);
            return;
        }
        auto delay = current;
        runPair(origins,
                [delays, &delay, this](std::size_t i)
                {
                    delay = delayFor(static_cast<double>(delays[i]), delay);
                    return delay;
                });
        current = delay;
    }

    // Runs `audio` (an afw::dsp::LinearDelayLine<double> this line was sized
    // as) over a channel's samples and this line over their origins in one
    // pass, each origin read at the positions its sample was read at: the same
    // samples and origins as audio.process() and then process(), which it
    // falls back on when the lines do not stand at the same place.
    template<typename AudioLine, typename DelayType>
    void processWith(AudioLine& audio, std::size_t channel, double* samples, const DelayType* delays, int numSamples,
                     SampleOrigins& origins) noexcept
    {
        const auto audioChannel = static_cast<int>(channel);
        if (!canFollow(audio.cursor(audioChannel), channel, numSamples, origins))
        {
            audio.process(audioChannel, samples, delays, numSamples);
            process(origins, channel, delays);
            return;
        }
        auto* earliest = origins.earliest(channel);
        auto* latest = origins.latest(channel);
        audio.process(audioChannel, samples, delays, numSamples,
                      [&](std::size_t i, int position, int index1, int index2, double fraction)
                      {
                          write(channel, position, earliest[i], latest[i]);
                          const auto span =
                              between(loadPair(spanAt(channel, index1)), loadPair(spanAt(channel, index2)), fraction);
                          earliest[i] = span[0];
                          latest[i] = span[1];
                      });
        standAt(audio.cursor(audioChannel), channel);
    }

    // The same for both channels of a two-channel line with the same delay
    // per sample, as audio.processStereo() and then processStereo().
    template<typename AudioLine, typename DelayType>
    void processStereoWith(AudioLine& audio, double* left, double* right, const DelayType* delays, int numSamples,
                           SampleOrigins& origins) noexcept
    {
        if (!(audio.channelsInStep() && runsAsPair() && canFollow(audio.cursor(0), 0, numSamples, origins)))
        {
            audio.processStereo(left, right, delays, numSamples);
            processStereo(origins, delays);
            return;
        }
        const PairedChannels paired{origins, line.data()};
        audio.processStereo(
            left, right, delays, numSamples,
            [&](std::size_t i, std::ptrdiff_t position, std::ptrdiff_t index1, std::ptrdiff_t index2, double fraction)
            {
                paired.write(i, position);
                const auto [spanLeft, spanRight] = pairBetween(paired.at(index1), paired.at(index2), fraction);
                paired.take(i, spanLeft, spanRight);
            });
        standAt(audio.cursor(0), 0);
        positions[1] = positions[0];
    }

    // The same for both channels of a two-channel line, each with delays of
    // its own, as audio.processStereo() with both delays and then process()
    // for each channel: one pass writes both channels' origins and reads each
    // at the positions its sample was read at.
    template<typename AudioLine, typename DelayType>
    void processStereoWith(AudioLine& audio, double* left, double* right, const DelayType* leftDelays,
                           const DelayType* rightDelays, int numSamples, SampleOrigins& origins) noexcept
    {
        if (!(audio.channelsInStep() && runsAsPair() && canFollow(audio.cursor(0), 0, numSamples, origins)))
        {
            audio.processStereo(left, right, leftDelays, rightDelays, numSamples);
            process(origins, 0, leftDelays);
            process(origins, 1, rightDelays);
            return;
        }
        const PairedChannels paired{origins, line.data()};
        audio.processStereo(left, right, leftDelays, rightDelays, numSamples,
                            [&](std::size_t i, std::ptrdiff_t position, const auto& leftRead, const auto& rightRead)
                            {
                                paired.write(i, position);
                                const auto spanLeft = between(loadPair(paired.at(leftRead.index1)),
                                                              loadPair(paired.at(leftRead.index2)), leftRead.fraction);
                                const auto spanRight =
                                    between(loadPair(paired.at(rightRead.index1) + 2),
                                            loadPair(paired.at(rightRead.index2) + 2), rightRead.fraction);
                                paired.take(i, spanLeft, spanRight);
                            });
        standAt(audio.cursor(0), 0);
        positions[1] = positions[0];
    }

    // Takes the channel's origins in without reading, as the line takes in
    // samples it passes on undelayed.
    void push(const SampleOrigins& origins, std::size_t channel) noexcept
    {
        pushEach(channel, origins.size(),
                 [&origins, channel](std::size_t i) {
                     return std::pair{origins.earliest(channel)[i], origins.latest(channel)[i]};
                 });
    }

    // Takes in the origins of both channels made into one, as a mono sum
    // makes them (SampleOrigins::joinChannels), without reading and without
    // changing them.
    void pushJoined(const SampleOrigins& origins, std::size_t channel) noexcept
    {
        const auto* earliest0 = origins.earliest(0);
        const auto* earliest1 = origins.earliest(1);
        const auto* latest0 = origins.latest(0);
        const auto* latest1 = origins.latest(1);
        pushEach(channel, origins.size(),
                 [=](std::size_t i)
                 {
                     return std::pair{SampleOrigins::earlierOf(earliest0[i], earliest1[i]),
                                      SampleOrigins::laterOf(latest0[i], latest1[i])};
                 });
    }

private:
    // A sample's earliest and latest origin.
    using Span = afw::dsp::DoublePair;

    struct Delay
    {
        int whole = 0;
        double fraction = 0.0;
    };

    static Span loadPair(const double* span) noexcept { return afw::dsp::loadPair(span); }

    // The earliest origin of `channel` at `position`; the latest follows it.
    double* spanAt(std::size_t channel, int position) noexcept
    {
        return line.data() + 2 * (static_cast<std::size_t>(position * stride) + channel);
    }

    // One store for the pair, so that reading it back soon after, as a pair,
    // takes it straight from that store.
    void write(std::size_t channel, int position, double earliest, double latest) noexcept
    {
        afw::dsp::storePair(spanAt(channel, position), afw::dsp::pairOf(earliest, latest));
    }

    // Writes each origin into the line, lets `delayAt(i)` give the delay
    // for sample i, and reads back the origin that far behind.
    template<typename DelayAt>
    void run(SampleOrigins& origins, std::size_t channel, DelayAt&& delayAt) noexcept
    {
        auto* earliest = origins.earliest(channel);
        auto* latest = origins.latest(channel);
        auto position = positions[channel];
        for (std::size_t i = 0; i < origins.size(); ++i)
        {
            write(channel, position, earliest[i], latest[i]);
            const auto delay = delayAt(i);
            const auto [index1, index2] = readIndices(position, delay.whole);
            const auto span =
                between(loadPair(spanAt(channel, index1)), loadPair(spanAt(channel, index2)), delay.fraction);
            earliest[i] = span[0];
            latest[i] = span[1];
            position = position == 0 ? totalSize - 1 : position - 1;
        }
        positions[channel] = position;
    }

    // Writes `numSamples` spans into the channel without reading, the i-th
    // (earliest, latest) given by `spanOf(i)`.
    template<typename SpanOf>
    void pushEach(std::size_t channel, std::size_t numSamples, SpanOf&& spanOf) noexcept
    {
        if (channel >= positions.size())
            return;
        auto position = positions[channel];
        for (std::size_t i = 0; i < numSamples; ++i)
        {
            const auto [first, last] = spanOf(i);
            write(channel, position, first, last);
            position = position == 0 ? totalSize - 1 : position - 1;
        }
        positions[channel] = position;
    }

    // The origins of a two-channel block beside a line whose four origins of
    // a position lie side by side: each sample's written in at a position,
    // and the spans read for it handed back.
    struct PairedChannels
    {
        PairedChannels(SampleOrigins& origins, double* pairs) noexcept
            : earliest0(origins.earliest(0))
            , latest0(origins.latest(0))
            , earliest1(origins.earliest(1))
            , latest1(origins.latest(1))
            , pairLine(pairs)
        {
        }

        double* at(std::ptrdiff_t position) const noexcept { return pairLine + 4 * position; }

        void write(std::size_t i, std::ptrdiff_t position) const noexcept
        {
            auto* written = at(position);
            afw::dsp::storePair(written, afw::dsp::pairOf(earliest0[i], latest0[i]));
            afw::dsp::storePair(written + 2, afw::dsp::pairOf(earliest1[i], latest1[i]));
        }

        void take(std::size_t i, Span left, Span right) const noexcept
        {
            earliest0[i] = left[0];
            latest0[i] = left[1];
            earliest1[i] = right[0];
            latest1[i] = right[1];
        }

        double* earliest0;
        double* latest0;
        double* earliest1;
        double* latest1;
        double* pairLine;
    };

    bool runsAsPair() const noexcept { return positions.size() == 2 && positions[0] == positions[1]; }

    // Both channels of a two-channel line at once, their four origins of a
    // position side by side: writes each sample's, lets `delayAt(i)` give the
    // delay for sample i, and reads back both channels' origins that far
    // behind at one pair of positions.
    template<typename DelayAt>
    void runPair(SampleOrigins& origins, DelayAt&& delayAt) noexcept
    {
        const PairedChannels paired{origins, line.data()};
        const auto numSamples = origins.size();
        const auto size = totalSize;
        auto position = positions[0];
        for (std::size_t i = 0; i < numSamples; ++i)
        {
            paired.write(i, position);
            const auto delay = delayAt(i);
            const auto [left, right] =
                pairBetween(paired.at(wrapped(position + delay.whole, size)),
                            paired.at(wrapped(position + delay.whole + 1, size)), delay.fraction);
            paired.take(i, left, right);
            position = position == 0 ? size - 1 : position - 1;
        }
        positions[0] = positions[1] = position;
    }

    // Both channels' spans between the four origins at `first` and the four
    // at `second`, as between() gives them channel by channel.
    static std::pair<Span, Span> pairBetween(const double* first, const double* second, double fraction) noexcept
    {
        auto left = mix(loadPair(first), loadPair(second), fraction);
        auto right = mix(loadPair(first + 2), loadPair(second + 2), fraction);
        if (anyIsNone(left + right))
        {
            left = mixWithNone(loadPair(first), loadPair(second), fraction);
            right = mixWithNone(loadPair(first + 2), loadPair(second + 2), fraction);
        }
        return {left, right};
    }

    // Whether this line can follow an audio line's run from `cursor` for
    // `channel`: it has the same length, writes at the same position, holds
    // the same delay in force and is handed the origins of as many samples.
    template<typename Cursor>
    bool canFollow(const Cursor& cursor, std::size_t channel, int numSamples,
                   const SampleOrigins& origins) const noexcept
    {
        return channel < positions.size() && cursor.size == totalSize && cursor.position == positions[channel] &&
               cursor.whole == current.whole && cursor.fraction == current.fraction &&
               origins.size() == static_cast<std::size_t>(numSamples);
    }

    // Where the audio line stands after a run this line followed.
    template<typename Cursor>
    void standAt(const Cursor& cursor, std::size_t channel) noexcept
    {
        positions[channel] = cursor.position;
        current = {cursor.whole, cursor.fraction};
    }

    // A position past the end of the storage, by less than its size, wrapped back.
    static int wrapped(int position, int size) noexcept { return position >= size ? position - size : position; }

    void runWhole(SampleOrigins& origins, std::size_t channel, int whole) noexcept
    {
        auto* earliest = origins.earliest(channel);
        auto* latest = origins.latest(channel);
        auto position = positions[channel];
        for (std::size_t i = 0; i < origins.size(); ++i)
        {
            write(channel, position, earliest[i], latest[i]);
            const auto* span = spanAt(channel, readIndices(position, whole).first);
            earliest[i] = span[0];
            latest[i] = span[1];
            position = position == 0 ? totalSize - 1 : position - 1;
        }
        positions[channel] = position;
    }

    Delay delayFor(double newDelay, Delay previous) const noexcept
    {
        if (!(newDelay >= 0.0))
            return previous;
        const auto clamped = std::min(newDelay, static_cast<double>(totalSize - 1));
        const auto whole = static_cast<int>(clamped);
        return {whole, clamped - static_cast<double>(whole)};
    }

    // The positions of the two samples around a delay of `whole` samples and
    // a fraction behind the newest one at `position`.
    std::pair<int, int> readIndices(int position, int whole) const noexcept
    {
        auto index1 = position + whole;
        if (index1 >= totalSize)
            index1 -= totalSize;
        const auto index2 = index1 + 1 == totalSize ? 0 : index1 + 1;
        return {index1, index2};
    }

    static Span mix(Span first, Span second, double fraction) noexcept { return first + fraction * (second - first); }

    // Origins are finite, so the sum of a pair's lanes is not a number only
    // where one of them is none.
    static bool anyIsNone(Span mixed) noexcept { return std::isnan(mixed[0] + mixed[1]); }

    // Between two spans, earliest with earliest and latest with latest; where
    // one of two origins is none, the other. Both lanes in one operation on
    // the common path, where every origin is known.
    static Span between(Span first, Span second, double fraction) noexcept
    {
        const auto mixed = mix(first, second, fraction);
        return anyIsNone(mixed) ? mixWithNone(first, second, fraction) : mixed;
    }

    // The same, lane by lane, for spans of which one may hold none. Out of
    // line, so that the common path keeps its values in registers.
    static Span mixWithNone(Span first, Span second, double fraction) noexcept;

    // positions x channels x {earliest, latest}, the channels of a position side by side
    std::vector<double> line;
    std::vector<int> positions;
    int totalSize = 4;
    int stride = 1;
    Delay current;
};
} // namespace quorin
