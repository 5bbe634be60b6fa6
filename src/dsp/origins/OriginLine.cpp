/*
 * Interpolates two origin spans lane by lane where an origin may be none.
 */
#include "dsp/origins/OriginLine.h"

#include <cmath>

namespace quorin
{
OriginLine::Span OriginLine::mixWithNone(Span first, Span second, double fraction) noexcept
{
    const auto between = [fraction](double from, double to)
    {
        const auto mixed = from + fraction * (to - from);
        if (!std::isnan(mixed))
            return mixed;
        // A none gives way to the other origin, except at fraction 0, which keeps the first.
        return std::isnan(from) && fraction != 0.0 ? to : from;
    };
    return afw::dsp::pairOf(between(first[0], second[0]), between(first[1], second[1]));
}
} // namespace quorin
