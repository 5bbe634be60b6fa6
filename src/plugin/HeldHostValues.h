#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace quorin
{
// The values a host has given parameters in points that the engine hears only from a later step of
// the control grid (ControlGrid.h): a point after a block's last grid point takes effect at the next
// grid point, in a later block, and until then the parameter keeps its older value for the engine's
// sake. For everything the host sees, such a value is already the parameter's: a session saved in
// between stores it, and a preparation in between applies it. A state loaded in between replaces it.
//
// The VST3 wrapper holds and releases values on the audio thread; the state is saved and loaded on
// host threads. Nothing here locks or allocates after construction.
class HeldHostValues
{
public:
    explicit HeldHostValues(int numParameters);

    // Audio thread: `normalised` is the host's last word for the parameter at `parameterIndex`.
    void hold(int parameterIndex, float normalised) noexcept;
    // Audio thread: the engine has heard the parameter's held value, or it is no longer the last word.
    void release(int parameterIndex) noexcept;

    // Any thread: the value held for the parameter, if any.
    std::optional<float> heldValue(int parameterIndex) const noexcept;

    // Any thread: a state was loaded, and replaced every value held before it.
    void stateLoaded() noexcept;
    // How many states were loaded so far: whoever carries host values drops them when it moves.
    std::uint32_t statesLoaded() const noexcept { return loads.load(std::memory_order_acquire); }

private:
    bool isIndex(int parameterIndex) const noexcept { return parameterIndex >= 0 && parameterIndex < numParameters; }

    int numParameters;
    // NaN where nothing is held.
    std::unique_ptr<std::atomic<float>[]> values;
    std::atomic<std::uint32_t> loads{0};
};

// A processor whose parameters the host's points may reach a grid step late.
class HoldsHostValues
{
public:
    virtual ~HoldsHostValues() = default;
    virtual HeldHostValues& heldHostValues() noexcept = 0;
};
} // namespace quorin
