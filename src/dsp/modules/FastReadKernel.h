#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace quorin
{
// The low-pass a tape read faster than it was recorded needs in front of it.
// Played at `speed` times real time, audio recorded up to half the sample
// rate comes out at up to `speed` times that, and everything above half the
// rate folds back over the band as noise no filter behind the tape can take
// out again: the equaliser's pulled inverse would meet audio that no longer
// carries the emphasis where it expects it. So a fast read takes the recorded
// samples through a windowed sinc stretched by the speed, which keeps only what
// still fits below half the rate once played back.
//
// The kernel is a Kaiser-windowed sinc tabulated once, over `halfWidth`
// output samples either side of the read; a stretched read weighs
// halfWidth x speed recorded samples either side.
class FastReadKernel
{
public:
    // Output samples either side of the read that the kernel reaches.
    static constexpr int halfWidth = 10;
    // Share of half the sample rate kept: the rest is the window's transition,
    // so that little folds back even at its edge.
    static constexpr double passShare = 0.86;
    // Beyond this speed the kernel is stretched no further (and some of what
    // lies above half the rate folds back), so that a read costs at most
    // 2 x halfWidth x fastestStretch recorded samples.
    static constexpr double fastestStretch = 8.0;

    // The weight of a recorded sample `distance` output samples from the read.
    static double weightAt(double distance) noexcept
    {
        const auto position = std::abs(distance) * static_cast<double>(pointsPerSample);
        const auto index = static_cast<std::size_t>(position);
        if (index + 1 >= table().size())
            return 0.0;
        const auto fraction = position - static_cast<double>(index);
        const auto& values = table();
        return values[index] + fraction * (values[index + 1] - values[index]);
    }

private:
    static constexpr int pointsPerSample = 128;
    using Table = std::array<double, static_cast<std::size_t>(halfWidth* pointsPerSample + 2)>;

    static const Table& table() noexcept;
};
} // namespace quorin
