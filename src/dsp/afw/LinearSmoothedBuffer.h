#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <optional>

namespace afw::dsp
{
// JUCE's linear smoothed value, which also tells how many steps its ramp has
// left, so that an owner can end a run of samples where the ramp comes to rest.
template<typename SampleType>
class LinearRampState : public juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear>
{
public:
    // 0 at rest.
    int getStepsLeft() const noexcept { return this->countdown; }
};

// A linear ramp that renders whole blocks of per-sample values, so that a module
// can multiply a signal block by the ramp block with vector operations. Every
// channel of a rendered block holds the same values.
//
// Threads: postTargetValue() may be called from any thread; everything else
// (including reading `smoother`) belongs to the rendering thread, or to the
// preparing thread while rendering is stopped. A posted target is picked up at
// the start of the next rendered block (or by prepare), so the ramp's counters
// are only ever written by one thread.
template<typename SampleType>
class LinearSmoothedBuffer
{
public:
    // One float step above the float nearest to 0.02: floor(0.02 s x rate) then
    // gives whole 20 ms of steps at the usual rates (882 at 44.1 kHz, 960 at
    // 48 kHz), where the nearest float would give one step fewer.
    static constexpr float defaultRampSeconds = 0.020000001415610313f;

    LinearSmoothedBuffer() = default;

    // Movable so that vectors of ramps can be resized while their owner is built;
    // the mailbox travels by value. Not for use while another thread posts.
    LinearSmoothedBuffer(LinearSmoothedBuffer&& other) noexcept;
    LinearSmoothedBuffer& operator=(LinearSmoothedBuffer&& other) noexcept;

    LinearSmoothedBuffer(const LinearSmoothedBuffer&) = delete;
    LinearSmoothedBuffer& operator=(const LinearSmoothedBuffer&) = delete;

    // Applies a posted target, sets the ramp length from rampSeconds and the
    // sample rate, ends any running ramp at its target and sizes the block
    // storage to the channel count x maximum block size (contents not kept).
    void prepare(const juce::dsp::ProcessSpec& spec);

    // What prepare() does but the sizing: for an owner that runs at another
    // rate, with blocks no longer than the storage prepared. Allocates nothing.
    void setSampleRate(double sampleRate) noexcept;

    // Starts a full-length ramp from the current value towards newTarget, or jumps
    // there when the ramp has no steps. A target approximately equal to the
    // present one is ignored, so a running ramp is not restarted by it.
    void setTargetValue(SampleType newTarget) noexcept;

    // Jumps: the current value and the target become newValue, no ramp runs.
    void setCurrentAndTargetValue(SampleType newValue) noexcept;

    // Hands a new target over from any thread; the last post before the next
    // rendered block wins.
    void postTargetValue(SampleType newTarget) noexcept;

    // Renders the next numSamples ramp values (0 to the prepared maximum block
    // size) into every channel and returns a block over them, valid until the
    // next call.
    juce::dsp::AudioBlock<SampleType> getNextBlock(int numSamples) noexcept;

    // Takes a posted target (as getNextBlock() does); then, when the ramp rests,
    // returns the value it rests at: every value of a rendered block would be
    // that one, so the block need not be rendered. While it moves, returns
    // nothing and getNextBlock() renders its values.
    std::optional<SampleType> restingValue() noexcept;

    // Equal when the difference is at most the smallest normal number or at most
    // the machine epsilon times the larger magnitude; values that are infinite
    // or not a number only compare equal exactly.
    static bool isApproximatelyEqual(SampleType a, SampleType b) noexcept;

    // Ramp length in seconds; an owner that wants another length sets it before
    // prepare().
    float rampSeconds = defaultRampSeconds;

    // The ramp state: current value, target, whether a ramp runs and how many
    // samples it still takes. Read it on the rendering thread; change it only
    // through this class.
    LinearRampState<SampleType> smoother;

private:
    void applyPostedTarget() noexcept;

    juce::AudioBuffer<SampleType> buffer;
    std::atomic<SampleType> pendingTarget{};
    std::atomic<bool> hasPendingTarget{false};
};

extern template class LinearSmoothedBuffer<float>;
extern template class LinearSmoothedBuffer<double>;
} // namespace afw::dsp
