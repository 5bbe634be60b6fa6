#include "dsp/modules/DetuneStage.h"

#include "dsp/modules/TransportTimes.h"

namespace quorin
{
namespace
{
constexpr auto& positions = ConfigurationDescriptor::Detune::positions;
constexpr auto times =
    transportTimesIn(positions, {"downtime", "downimeSync", "detuneStopSync"},
                     {"uptime", "uptimeSync", "detuneRecoverSync"}, {"uptime2", "uptime2Sync", "detuneRewindSync"});
constexpr auto freezeSwitch = positions.switchAt("freeze");
constexpr auto tapeStopSwitch = positions.switchAt("tapeStop");
constexpr auto vibratoRangeSlider = positions.slider("vibratoRange");
constexpr auto vibratoSpeedSlider = positions.slider("vibratoSpeed");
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
    takeTransportTimeChanges(parameters, times, detune);

    if (parameters.takeChange(freezeSwitch))
        detune.setFreezeEnabled(parameters.isOn(freezeSwitch));
    if (parameters.takeChange(tapeStopSwitch))
        detune.setTapeStopEnabled(parameters.isOn(tapeStopSwitch));
    if (parameters.takeChange(vibratoRangeSlider))
        vibrato.setRange(parameters.valueOf(vibratoRangeSlider));
    if (parameters.takeChange(vibratoSpeedSlider))
        vibrato.setSpeed(parameters.valueOf(vibratoSpeedSlider));
}

void DetuneStage::process(juce::dsp::AudioBlock<double> block, SampleOrigins* origins) noexcept
{
    takeParameters();

    if (!detune.isMoving())
    {
        detune.endCycle();
        return;
    }

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    for (std::size_t i = 0; i < block.getNumSamples(); ++i)
    {
        detune.process(left[i], right[i]);
        if (origins != nullptr && i < origins->size())
            followReads(*origins, i);
    }

    // The vibrato rides on a moving tape: off with the switch or while frozen,
    // and past standstill only while the lag still changes (not while the tape
    // holds still, nor while it plays on behind a constant lag).
    const bool tapeMoves = !detune.isStopped() || detune.getDelayStep() != 0.0;
    vibrato.setActive(switchOn && !detune.isFrozen() && tapeMoves);
    vibrato.calculateDepth();
    vibrato.process(block, origins);
}

void DetuneStage::followReads(SampleOrigins& origins, std::size_t index) const noexcept
{
    // The tape records the samples as they come and reads them back some
    // samples later: each read came from that many input samples before.
    const auto recorded = origins.earliest(0)[index];
    jassert(index == 0 || recorded == origins.earliest(0)[index - 1] + 1.0);
    const auto& reads = detune.lastReads();
    if (reads.count == 0)
        return;
    for (std::size_t channel = 0; channel < SampleOrigins::numChannels; ++channel)
    {
        origins.set(channel, index, recorded - reads.delays[0]);
        for (std::size_t k = 1; k < reads.count; ++k)
            origins.include(channel, index, recorded - reads.delays[k], recorded - reads.delays[k]);
    }
}
} // namespace quorin
