#pragma once

#include "dsp/modules/Detune.h"
#include "dsp/modules/DetuneVibrato.h"
#include "dsp/origins/SampleOrigins.h"
#include "parameters/Config.h"
#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace quorin
{
// The Detune step of the chain: the mid-bar "detune" switch engages the tape
// transport, the Detune tab sets its times and options, and a three-voice
// vibrato follows it while the tape moves. While the tape rests and nothing is
// frozen the stage leaves the block untouched and costs nothing.
//
// Audio thread: setEngaged() from the engine's parameter step, process() once
// per block. prepare() allocates the tape and is not for the audio thread.
class DetuneStage
{
public:
    // Listens to the Detune group of `state`, whose processor's play head gives
    // the tempo for synced times. The state must outlive the stage.
    explicit DetuneStage(juce::AudioProcessorValueTreeState& state);

    void prepare(const juce::dsp::ProcessSpec& spec);

    // The mid-bar detune switch; call whenever its change flag is raised.
    void setEngaged(bool switchOn) noexcept;

    // Two-channel block, in place, and the origins of its samples with it
    // when given: the first bank's own output, one input sample after the
    // other, which the tape records and reads back.
    void process(juce::dsp::AudioBlock<double> block, SampleOrigins* origins = nullptr) noexcept;

    // Where the tape read each sample of the last block given origins: the
    // earliest of its reads, or the sample itself where the tape rests. The
    // vibrato and the stages behind it play these reads some samples later.
    const double* lastTapeReads() const noexcept { return tapeReads.data(); }

    const Detune& getTransport() const noexcept { return detune; }
    const DetuneVibrato& getVibrato() const noexcept { return vibrato; }

private:
    void takeParameters() noexcept;
    // The origins of samples `start` to `end` (exclusive) from the reads the
    // transport made for the last of them, the same for each of them.
    // Notes them in tapeReads too.
    void followReads(SampleOrigins& origins, std::size_t start, std::size_t end) noexcept;
    // Whether the vibrato rides on the tape as it stands after its last sample.
    bool vibratoRides() const noexcept;

    bool switchOn = false;
    std::vector<double> tapeReads;
    DetuneVibrato vibrato;
    Detune detune;
    afw::parameters::ProcessorDescriptorParameters<ConfigurationDescriptor::Detune> parameters;
};
} // namespace quorin
