#pragma once

#include "dsp/modules/DemandZeroArray.h"
#include "dsp/modules/FastReadKernel.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace quorin
{
// The transport's stereo tape: a ring of the newest samples, read at fractional
// delays with linear interpolation between the two neighbouring samples.
//
// The samples are kept in single precision, side by side per stereo frame:
// the rounding lies some 140 dB below the signal, and the tape, by far the
// largest thing an instance holds, takes half the memory. The newest frame is
// also kept as it came, so that a read at delay 0 (a transport at rest) hands
// the input on bit for bit. The interpolation runs in double precision.
//
// Emptying it takes constant time: it only forgets how much was written, and
// reads from before the last clear give silence. That matters because the tape
// holds seconds of audio and is emptied on the audio thread; wiping the memory
// itself would cost milliseconds at high sample rates. For the same reason the
// memory is never wiped at allocation either: it only becomes resident as the
// tape is written, so a transport that never runs costs no memory.
class TapeLine
{
public:
    struct StereoSample
    {
        double left = 0.0, right = 0.0;
    };

    // Room for reads up to `capacity` samples back; allocates the memory when
    // the capacity changes, and empties the tape. Not for the audio thread.
    void allocate(int capacity)
    {
        const auto size = static_cast<std::size_t>(juce::jmax(capacity, 0) + 2);
        if (size != frames.size())
            frames = DemandZeroArray<Frame>(size);
        clear();
    }

    int getCapacity() const noexcept { return static_cast<int>(frames.size()) - 2; }

    void clear() noexcept
    {
        head.newest = 0;
        head.written = 0;
        restStart = -1;
    }

    void push(double left, double right) noexcept
    {
        restStart = -1;
        pushAt(head, left, right);
    }

    // Records a run of samples of which only the newest `keep` frames may
    // ever be read back (a transport at rest, which a later stop may yet wind
    // back over): the samples before those are skipped, and over a rest
    // however long the head moves on within 2 x `keep` frames of where the
    // rest began, the newest `keep` copied back there whenever it would go
    // further, so a rest touches no more memory than that. Older frames are
    // then no longer read: the tape gives silence there.
    void recordNewest(const double* left, const double* right, std::size_t numSamples, int keep) noexcept
    {
        const auto size = static_cast<int>(frames.size());
        keep = juce::jlimit(1, std::max(1, size / 2), keep);
        if (restStart < 0)
            restStart = head.newest;
        const auto skipped = numSamples - std::min(numSamples, static_cast<std::size_t>(keep));
        for (auto i = skipped; i < numSamples; ++i)
        {
            const auto ahead = head.newest >= restStart ? head.newest - restStart : head.newest + size - restStart;
            if (ahead >= 2 * keep)
                moveNewestBackToRestStart(keep);
            pushAt(head, left[i], right[i]);
        }
    }

    // Both channels `delay` samples before the newest sample (0 = the newest),
    // interpolated linearly; `delay` must lie in [0, capacity].
    StereoSample read(double delay) const noexcept { return readAt(head, delay); }

    // The same for a read head moving at `speed` times real time: faster than
    // real time, through FastReadKernel, so that nothing folds back; at or
    // below it, as read().
    StereoSample read(double delay, double speed) const noexcept
    {
        if (!(speed > 1.0))
            return read(delay);

        const auto stretch = std::min(speed, FastReadKernel::fastestStretch);
        const auto reach = static_cast<double>(FastReadKernel::halfWidth) * stretch;
        // Within reach of the newest sample the head has all but caught up,
        // and its speed is back near real time: the plain read serves, where
        // the kernel would lack the samples still to come.
        if (delay < reach)
            return read(delay);
        // Before the oldest written the tape is silent.
        const auto firstAge = static_cast<int>(std::ceil(delay - reach));
        const auto lastAge = static_cast<int>(std::floor(delay + reach));
        StereoSample sum;
        auto weights = 0.0;
        for (int age = firstAge; age <= lastAge; ++age)
        {
            const auto weight = FastReadKernel::weightAt((static_cast<double>(age) - delay) / stretch);
            const auto frame = frameAgo(head, age);
            sum.left += weight * frame.left;
            sum.right += weight * frame.right;
            weights += weight;
        }
        return {sum.left / weights, sum.right / weights};
    }

private:
    struct Frame
    {
        float left, right;
    };

    // Where the tape was last written, and what.
    struct Head
    {
        int newest = 0;
        int written = 0;
        StereoSample newestFrame;
    };

public:
    // The tape written and read over a run of samples as push() and read()
    // would, with its write position in locals: the run's own stores to its
    // samples cannot touch them, so they stay in registers from sample to
    // sample. The position goes back to the tape when the run ends; the tape
    // is not used by other means meanwhile.
    class Run
    {
    public:
        explicit Run(TapeLine& tapeLine) noexcept
            : line(tapeLine)
            , head(tapeLine.head)
        {
        }
        ~Run() { line.head = head; }
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        void push(double left, double right) noexcept { line.pushAt(head, left, right); }
        StereoSample read(double delay) const noexcept { return line.readAt(head, delay); }

        // Each sample of a run pushed and then read back at the same `delay`,
        // as push() and read(delay) one sample after the other: use(i,
        // played) takes sample i's read, and may change the samples in place
        // once they are pushed. While the reads stay clear of the newest
        // sample and of what is not written yet, as a held tape's do, each
        // only interpolates two stored frames, whose place follows the write
        // position.
        template<typename UsePlayed>
        void pushEachAndRead(double* left, double* right, std::size_t numSamples, double delay,
                             UsePlayed&& use) noexcept
        {
            const auto whole = static_cast<int>(delay);
            if (whole < 1 || head.written <= whole)
            {
                for (std::size_t i = 0; i < numSamples; ++i)
                {
                    push(left[i], right[i]);
                    use(i, read(delay));
                }
                return;
            }

            const auto fraction = delay - static_cast<double>(whole);
            const auto size = static_cast<int>(line.frames.size());
            // The frame `whole` samples before the one pushed next.
            auto older = head.newest + 1 - whole;
            if (older < 0)
                older += size;
            // What push() counts and keeps besides the frames is settled once,
            // at the end.
            for (std::size_t i = 0; i < numSamples; ++i)
            {
                line.writeNext(head.newest, left[i], right[i]);
                head.newestFrame = {left[i], right[i]};
                use(i, line.interpolateStored(older, fraction));
                if (++older == size)
                    older = 0;
            }
            head.written = static_cast<int>(
                std::min(static_cast<std::size_t>(head.written) + numSamples, static_cast<std::size_t>(size)));
        }

    private:
        TapeLine& line;
        Head head;
    };

private:
    // The newest `keep` frames copied to just after `restStart`, and the head moved back onto them.
    void moveNewestBackToRestStart(int keep) noexcept
    {
        const auto size = static_cast<int>(frames.size());
        const auto wrapped = [size](int index)
        { return index < 0 ? index + size : (index >= size ? index - size : index); };
        for (int k = 0; k < keep; ++k)
            frames[static_cast<std::size_t>(wrapped(restStart + 1 + k))] =
                frames[static_cast<std::size_t>(wrapped(head.newest - keep + 1 + k))];
        head.newest = wrapped(restStart + keep);
        head.written = std::min(head.written, keep);
    }

    // Stores a frame after the one at `newest`, and moves `newest` on to it.
    void writeNext(int& newest, double left, double right) noexcept
    {
        if (++newest == static_cast<int>(frames.size()))
            newest = 0;
        frames.makeResidentAhead(static_cast<std::size_t>(newest));
        frames[static_cast<std::size_t>(newest)] = {static_cast<float>(left), static_cast<float>(right)};
    }

    void pushAt(Head& at, double left, double right) noexcept
    {
        writeNext(at.newest, left, right);
        at.newestFrame = {left, right};
        if (at.written < static_cast<int>(frames.size()))
            ++at.written;
    }

    StereoSample readAt(const Head& at, double delay) const noexcept
    {
        const auto whole = static_cast<int>(delay);
        const auto fraction = delay - static_cast<double>(whole);
        // Mostly both frames are stored ones, found by their index alone.
        if (whole >= 1 && whole + 1 < at.written)
        {
            auto index = at.newest - whole;
            if (index < 0)
                index += static_cast<int>(frames.size());
            return interpolateStored(index, fraction);
        }
        const auto first = frameAgo(at, whole);
        const auto second = frameAgo(at, whole + 1);
        return {first.left + fraction * (second.left - first.left),
                first.right + fraction * (second.right - first.right)};
    }

    // Between the stored frame at `index` and the one stored before it, as
    // read() interpolates between them.
    StereoSample interpolateStored(int index, double fraction) const noexcept
    {
        const auto before = index == 0 ? static_cast<int>(frames.size()) - 1 : index - 1;
        const auto& first = frames[static_cast<std::size_t>(index)];
        const auto& second = frames[static_cast<std::size_t>(before)];
        const StereoSample a{static_cast<double>(first.left), static_cast<double>(first.right)};
        const StereoSample b{static_cast<double>(second.left), static_cast<double>(second.right)};
        return {a.left + fraction * (b.left - a.left), a.right + fraction * (b.right - a.right)};
    }

    // Only samples written since the last clear are ever read.
    StereoSample frameAgo(const Head& at, int age) const noexcept
    {
        if (age >= at.written)
            return {0.0, 0.0};
        if (age == 0)
            return at.newestFrame;
        auto index = at.newest - age;
        if (index < 0)
            index += static_cast<int>(frames.size());
        const auto& frame = frames[static_cast<std::size_t>(index)];
        return {static_cast<double>(frame.left), static_cast<double>(frame.right)};
    }

    DemandZeroArray<Frame> frames;
    Head head;
    // Where the head stood when the tape came to rest (recordNewest()); -1 while it moves.
    int restStart = -1;
};
} // namespace quorin
