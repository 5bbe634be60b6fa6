#include "dsp/modules/DetuneStage.h"

#include "dsp/modules/TempoSync.h"

namespace quorin
{
namespace
{
// Positions in the Detune group: each time's millisecond slider is followed by
// its division slider.
enum DetuneSlider : std::size_t
{
    stopSlider = 0,
    stopDivisionSlider = 1,
    recoverSlider = 2,
    recoverDivisionSlider = 3,
    rewindSlider = 4,
    rewindDivisionSlider = 5,
    vibratoRangeSlider = 6,
    vibratoSpeedSlider = 7
};

enum DetuneSwitch : std::size_t
{
    stopSyncSwitch = 0,
    recoverSyncSwitch = 1,
    rewindSyncSwitch = 2,
    freezeSwitch = 3,
    tapeStopSwitch = 4
};

const SyncedTimeParameter stopTime{stopSlider, stopDivisionSlider, stopSyncSwitch};
const SyncedTimeParameter recoverTime{recoverSlider, recoverDivisionSlider, recoverSyncSwitch};
// The rewind division's first position reads "off".
const SyncedTimeParameter rewindTime{rewindSlider, rewindDivisionSlider, rewindSyncSwitch,
                                     static_cast<float>(Detune::rewindOffMs)};
} // namespace

DetuneStage::DetuneStage(juce::AudioProcessorValueTreeState& state)
    : parameters(ConfigurationDescriptor::detune, state, nullptr, {})
{
}

void DetuneStage::prepare(const juce::dsp::ProcessSpec& spec)
{
    detune.prepare(spec);
    vibrato.prepare(spec);
    parameters.prepare(spec);
}

void DetuneStage::setEngaged(bool shouldBeOn) noexcept
{
    switchOn = shouldBeOn;
    detune.setEngaged(shouldBeOn);
}

void DetuneStage::takeParameters() noexcept
{
    if (const auto stop = takeSyncedTimeChange(parameters, stopTime))
        detune.setStopTime(*stop);
    if (const auto recover = takeSyncedTimeChange(parameters, recoverTime))
        detune.setRecoverTime(*recover);
    if (const auto rewind = takeSyncedTimeChange(parameters, rewindTime))
        detune.setRewindTime(*rewind);

    using afw::parameters::SliderPosition;
    using afw::parameters::SwitchPosition;
    if (parameters.takeChange(SwitchPosition{freezeSwitch}))
        detune.setFreezeEnabled(parameters.boolParameters[freezeSwitch]->get());
    if (parameters.takeChange(SwitchPosition{tapeStopSwitch}))
        detune.setTapeStopEnabled(parameters.boolParameters[tapeStopSwitch]->get());
    if (parameters.takeChange(SliderPosition{vibratoRangeSlider}))
        vibrato.setRange(parameters.floatParameters[vibratoRangeSlider]->get());
    if (parameters.takeChange(SliderPosition{vibratoSpeedSlider}))
        vibrato.setSpeed(parameters.floatParameters[vibratoSpeedSlider]->get());
}

void DetuneStage::process(juce::dsp::AudioBlock<double> block) noexcept
{
    takeParameters();

    if (!detune.isMoving())
    {
        detune.endCycle();
        readSpan = Detune::ReadSpan::atRest();
        return;
    }

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
        detune.process(left[i], right[i]);

    // The vibrato rides on a moving tape: off with the switch or while frozen,
    // and past standstill only while the lag still changes (not while the tape
    // holds still, nor while it plays on behind a constant lag).
    const bool tapeMoves = !detune.isStopped() || detune.getDelayStep() != 0.0;
    vibrato.setActive(switchOn && !detune.isFrozen() && tapeMoves);
    vibrato.calculateDepth();
    vibrato.process(block);

    readSpan = detune.takeReadSpan();
    const auto swing = vibrato.getLongestDelaySamples();
    readSpan.longest += swing;
    readSpan.fastestSpeed += vibrato.getFastestSpeedGain();
    readSpan.severalReads = readSpan.severalReads || swing > 0.0;
}
} // namespace quorin
