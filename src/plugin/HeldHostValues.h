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
// between stores it, and a preparation in between applies it. A state or preset loaded in between
// replaces it, and always wins: nothing carried from before the load reaches a parameter after it.
//
// Values are kept for the processor's own parameters by index, and for the host's Bypass, which the
// VST3 wrapper adds beside them, at bypassIndex().
//
// The VST3 wrapper holds and releases values on the audio thread; the state is saved and loaded on
// host threads. Nothing here locks or allocates after construction; only a load waits, for the audio
// thread to end a hand-over already under way.
class HeldHostValues
{
public:
    explicit HeldHostValues(int numParameters);

    // Where the host's Bypass is kept, past the processor's own parameters.
    int bypassIndex() const noexcept { return numParameters; }

    // Audio thread, within a HandOver: `normalised` is the host's last word for the parameter at
    // `parameterIndex`.
    void hold(int parameterIndex, float normalised) noexcept;
    // Audio thread: the engine has heard the parameter's held value, or it is no longer the last word.
    void release(int parameterIndex) noexcept;

    // Any thread: the value held for the parameter, if any.
    std::optional<float> heldValue(int parameterIndex) const noexcept;

    // The thread that loads a state, before the load changes its first parameter: counts the load,
    // waits for a hand-over under way to end, and drops every value held. Every hand-over after it
    // finds the count moved, and hands nothing carried from before the load on, so the load's
    // values come after anything carried. Never called on the audio thread, nor holding a lock the
    // audio thread takes.
    void stateLoadBegins() noexcept;
    // The same for a preset, which holds the processor's parameters and not the host's Bypass: a
    // Bypass the host gave stays its word, held and carried.
    void presetLoadBegins() noexcept;
    // How many loads of each began so far: whoever carries host values drops what they replace when
    // one moves.
    std::uint32_t statesLoaded() const noexcept { return stateLoads.load(std::memory_order_seq_cst); }
    std::uint32_t presetsLoaded() const noexcept { return presetLoads.load(std::memory_order_seq_cst); }

    // Audio thread: the span in which whoever carries host values hands them on, to the parameters
    // or to be held here. It reads the loads' counts within the span and hands on nothing carried
    // from before a load it finds that replaces it: a load that began before the span is found, and
    // one that begins during it waits for its end.
    class HandOver
    {
    public:
        explicit HandOver(HeldHostValues& values) noexcept;
        ~HandOver();

        HandOver(const HandOver&) = delete;
        HandOver& operator=(const HandOver&) = delete;

    private:
        std::atomic<bool>& handingOver;
    };

private:
    bool isIndex(int parameterIndex) const noexcept { return parameterIndex >= 0 && parameterIndex <= numParameters; }
    // Counts a load in `loads`, waits for a hand-over under way, and drops the values held below
    // `firstKept`.
    void loadBegins(std::atomic<std::uint32_t>& loads, int firstKept) noexcept;

    int numParameters;
    // NaN where nothing is held; one more than the parameters, for the host's Bypass.
    std::unique_ptr<std::atomic<float>[]> values;
    std::atomic<std::uint32_t> stateLoads{0};
    std::atomic<std::uint32_t> presetLoads{0};
    std::atomic<bool> handingOver{false};
};

// A processor whose parameters the host's points may reach a grid step late.
class HoldsHostValues
{
public:
    virtual ~HoldsHostValues() = default;
    virtual HeldHostValues& heldHostValues() noexcept = 0;
};
} // namespace quorin
