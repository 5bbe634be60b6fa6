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

bool DetuneStage::vibratoRides() const noexcept
{
    // Off with the switch or while frozen, and past standstill only while the
    // lag still changes (not while the tape holds still, nor while it plays on
    // behind a constant lag).
    const bool tapeMoves = !detune.isStopped() || detune.getDelayStep() != 0.0;
    return switchOn && !detune.isFrozen() && tapeMoves;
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

    // The tape comes to rest, and the vibrato follows it as it starts or stops
    // moving, at their own samples however the blocks are cut: the block goes
    // through the vibrato in runs over which that holds, and once the tape
    // rests its samples pass untouched while the vibrato stands still.
    vibrato.startSpans();
    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const auto numSamples = block.getNumSamples();
    const auto runVibrato = [&](std::size_t start, std::size_t end)
    {
        if (end > start)
            vibrato.process(block.getSubBlock(start, end - start));
    };
    std::size_t runStart = 0;
    bool restedInBlock = false;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        if (!detune.isMoving())
        {
            runVibrato(runStart, i);
            runStart = i + 1;
            detune.endCycle();
            restedInBlock = true;
            continue;
        }

        detune.process(left[i], right[i]);
        if (const auto rides = vibratoRides(); rides != vibrato.isActive())
        {
            runVibrato(runStart, i);
            vibrato.setActive(rides);
            vibrato.calculateDepth();
            runStart = i;
        }
    }
    runVibrato(runStart, numSamples);

    readSpan = detune.takeReadSpan();
    // A sample that passed untouched was read as it came in.
    if (restedInBlock)
        readSpan.include(0.0, 1.0);
    const auto swing = vibrato.getLongestDelaySamples();
    readSpan.longest += swing;
    readSpan.fastestSpeed += vibrato.getFastestSpeedGain();
    readSpan.severalReads = readSpan.severalReads || swing > 0.0;
}
} // namespace quorin
