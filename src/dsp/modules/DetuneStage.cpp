#include "dsp/modules/DetuneStage.h"

#include "dsp/modules/TransportTimes.h"

#include <algorithm>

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
    tapeReads.assign(spec.maximumBlockSize, 0.0);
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

void DetuneStage::process(juce::dsp::AudioBlock<double> block, SampleOrigins* origins) noexcept
{
    takeParameters();
    // Where the tape rests, it reads each sample as it comes.
    if (origins != nullptr)
        std::copy_n(origins->earliest(0), std::min(origins->size(), tapeReads.size()), tapeReads.begin());

    auto* left = block.getChannelPointer(0);
    auto* right = block.getChannelPointer(1);
    const auto numSamples = block.getNumSamples();
    if (!detune.isMoving() && vibrato.isAtRest())
    {
        detune.endCycle();
        detune.recordAtRest(left, right, numSamples);
        return;
    }

    // The tape comes to rest, and the vibrato follows it as it starts or stops
    // moving, at their own samples however the blocks are cut: the block goes
    // through the vibrato in runs over which that holds, and once the tape
    // rests its samples pass untouched while the vibrato stands still.
    const auto runVibrato = [&](std::size_t start, std::size_t end)
    {
        if (end <= start)
            return;
        if (origins == nullptr)
        {
            vibrato.process(block.getSubBlock(start, end - start));
            return;
        }
        auto runOrigins = origins->piece(start, end - start);
        vibrato.process(block.getSubBlock(start, end - start), &runOrigins);
    };
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        // The tape at rest hands its samples on untouched, but the vibrato
        // that rode on it fades out over its own glide first: cut off at
        // once, its delay would jump to nothing. Once it rests too, a sample
        // that passes untouched keeps its origin.
        if (!detune.isMoving())
        {
            detune.endCycle();
            detune.recordAtRest(left + i, right + i, 1);
            if (vibrato.isActive())
            {
                runVibrato(runStart, i);
                runStart = i;
                vibrato.setActive(false);
                vibrato.calculateDepth();
            }
            if (runStart == i && vibrato.isAtRest())
                runStart = i + 1;
            continue;
        }

        // A held tape stays held to the block's end: the switch and the
        // options only change between blocks.
        const auto runEnd = detune.isHeld() ? numSamples : i + 1;
        if (runEnd > i + 1)
            detune.processHeld(left + i, right + i, runEnd - i);
        else
            detune.process(left[i], right[i]);
        if (origins != nullptr)
            followReads(*origins, i, std::min(runEnd, origins->size()));
        // The vibrato's ride only changes with the tape's motion, so a held
        // run decides it at its first sample for all of it.
        if (const auto rides = vibratoRides(); rides != vibrato.isActive())
        {
            runVibrato(runStart, i);
            vibrato.setActive(rides);
            vibrato.calculateDepth();
            runStart = i;
        }
        i = runEnd - 1;
    }
    runVibrato(runStart, numSamples);
}

void DetuneStage::followReads(SampleOrigins& origins, std::size_t start, std::size_t end) noexcept
{
    // The tape records the samples as they come and reads them back some
    // samples later: each read came from that many input samples before.
    // A copy of the reads: the stores to the origins, doubles like them, would
    // otherwise have them loaded again for every sample.
    const auto reads = detune.lastReads();
    if (reads.count == 0)
        return;
    const auto* recordedAt = origins.earliest(0);
    if (reads.count == 1)
    {
        // The tape's read alone, as while it is held or follows its law.
        for (auto index = start; index < end; ++index)
        {
            const auto time = recordedAt[index] - reads.delays[0];
            for (std::size_t channel = 0; channel < SampleOrigins::numChannels; ++channel)
                origins.set(channel, index, time);
            tapeReads[index] = time;
        }
        return;
    }
    const auto longestDelay = *std::max_element(reads.delays.begin(), reads.delays.begin() + reads.count);
    for (auto index = start; index < end; ++index)
    {
        const auto recorded = recordedAt[index];
        for (std::size_t channel = 0; channel < SampleOrigins::numChannels; ++channel)
        {
            origins.set(channel, index, recorded - reads.delays[0]);
            for (std::size_t k = 1; k < reads.count; ++k)
                origins.include(channel, index, recorded - reads.delays[k], recorded - reads.delays[k]);
        }
        tapeReads[index] = recorded - longestDelay;
    }
}
} // namespace quorin
