#include "plugin/HeldHostValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin
{
namespace
{
constexpr float nothingHeld = std::numeric_limits<float>::quiet_NaN();
}

HeldHostValues::HeldHostValues(int parameters)
    : numParameters(std::max(parameters, 0))
    , values(std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(numParameters)))
{
    for (int index = 0; index < numParameters; ++index)
        values[static_cast<std::size_t>(index)].store(nothingHeld, std::memory_order_relaxed);
}

void HeldHostValues::hold(int parameterIndex, float normalised) noexcept
{
    // A host's value is already within 0..1 when it gets here; NaN would read as nothing held.
    if (isIndex(parameterIndex) && !std::isnan(normalised))
        values[static_cast<std::size_t>(parameterIndex)].store(normalised, std::memory_order_release);
}

void HeldHostValues::release(int parameterIndex) noexcept
{
    if (isIndex(parameterIndex))
        values[static_cast<std::size_t>(parameterIndex)].store(nothingHeld, std::memory_order_release);
}

std::optional<float> HeldHostValues::heldValue(int parameterIndex) const noexcept
{
    if (!isIndex(parameterIndex))
        return std::nullopt;
    const auto value = values[static_cast<std::size_t>(parameterIndex)].load(std::memory_order_acquire);
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

void HeldHostValues::stateLoaded() noexcept
{
    // Counted first: a wrapper that publishes what it carries after this sees the count move and
    // drops it instead.
    loads.fetch_add(1, std::memory_order_acq_rel);
    for (int index = 0; index < numParameters; ++index)
        release(index);
}
} // namespace quorin
