#include "dsp/modules/FastReadKernel.h"

namespace quorin
{
namespace
{
// Enough of the window's stop band (about 80 dB) for what folds back to lie
// far under the emphasis the equaliser gives.
constexpr double kaiserBeta = 8.0;

double besselI0(double x) noexcept
{
    auto sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const auto factor = x / (2.0 * k);
        term *= factor * factor;
        sum += term;
    }
    return sum;
}

double sinc(double x) noexcept
{
    constexpr double pi = 3.14159265358979323846;
    return x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
}
} // namespace

const FastReadKernel::Table& FastReadKernel::table() noexcept
{
    // Filled while the program starts, never on the audio thread.
    static const Table values = []
    {
        Table filled{};
        const auto width = static_cast<double>(halfWidth);
        for (std::size_t i = 0; i < filled.size(); ++i)
        {
            const auto x = static_cast<double>(i) / static_cast<double>(pointsPerSample);
            if (x >= width)
                continue;
            const auto ratio = x / width;
            const auto window = besselI0(kaiserBeta * std::sqrt(1.0 - ratio * ratio)) / besselI0(kaiserBeta);
            filled[i] = passShare * sinc(passShare * x) * window;
        }
        return filled;
    }();
    return values;
}

namespace
{
// Made while the program starts, so that the first fast read finds it ready.
[[maybe_unused]] const double kernelReadyAtStart = FastReadKernel::weightAt(0.0);
} // namespace
} // namespace quorin
