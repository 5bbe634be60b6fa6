#include "plugin/HeldHostValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace quorin
{
namespace
{
constexpr float nothingHeld = std::numeric_limits<float>::quiet_NaN();
}

HeldHostValues::HeldHostValues(int parameters)
    : numParameters(std::max(parameters, 0))
    , values(std::make_unique<std::atomic<float>[]>(static_cast<std::size_t>(numParameters) + 1))
{
    for (int index = 0; index <= numParameters; ++index)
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

void HeldHostValues::stateLoadBegins() noexcept
{
    loadBegins(stateLoads, numParameters + 1);
}

void HeldHostValues::presetLoadBegins() noexcept
{
    loadBegins(presetLoads, bypassIndex());
}

void HeldHostValues::loadBegins(std::atomic<std::uint32_t>& loads, int firstKept) noexcept
{
    // Counted before looking for a hand-over, as a hand-over marks itself before it reads the count
    // (both in one order every thread sees): either the hand-over finds this load, or this load finds
    // the hand-over and waits for it. A hand-over is one piece of one block at most.
    loads.fetch_add(1, std::memory_order_seq_cst);
    while (handingOver.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    for (int index = 0; index < firstKept; ++index)
        release(index);
}

HeldHostValues::HandOver::HandOver(HeldHostValues& values) noexcept
    : handingOver(values.handingOver)
{
    handingOver.store(true, std::memory_order_seq_cst);
}

HeldHostValues::HandOver::~HandOver()
{
    handingOver.store(false, std::memory_order_release);
}
} // namespace quorin
