#pragma once

#include "dsp/Vornalt.h"
#include "plugin/AudioDeviceWatch.h"
#include "plugin/BypassGlide.h"
#include "plugin/CurrentPreset.h"
#include "plugin/DataSource.h"
#include "plugin/HeldHostValues.h"
#include "plugin/RefusableState.h"
#include "plugin/StreamClock.h"
#include "plugin/WholeSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

// The host-facing processor: buses, the parameter state, the engine and the
// spectrum source. Audio runs in double precision inside the engine; the host
// sees single precision only.
class Template01AudioProcessor : public juce::AudioProcessor,
                                 public quorin::RefusableState,
                                 public quorin::StreamClock,
                                 public quorin::HoldsHostValues
{
public:
    Template01AudioProcessor();
    ~Template01AudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    std::int64_t streamPosition() const noexcept override;
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    void processBlockBypassed(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool restoreState(const void* data, int sizeInBytes) override;
    quorin::HeldHostValues& heldHostValues() noexcept override { return heldValues; }
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // How the blocks come, prepared or not (a rate it cannot run at, a player that never prepared
    // it: the blocks pass through unchanged), and whether they stopped: what the Standalone's window
    // tells of its audio device.
    quorin::AudioDeviceWatch& getDeviceWatch() noexcept { return deviceWatch; }

private:
    // The channels of an input bus (0 main, 1 side-chain) that `buffer` really holds: a host or a
    // player may hand over fewer channels than the buses have, or none, unprepared or not.
    juce::AudioBuffer<float> channelsOfBus(juce::AudioBuffer<float>& buffer, int inputBus) const;

    // A host's block, bypassed by the host or not: the engine runs either way, so that its output
    // is live whenever the host switches.
    void processHostBlock(juce::AudioBuffer<float>& buffer, bool bypassed);

    // Runs one block of at most the prepared size through the engine, and then the bypass glide.
    void processPrepared(juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, int start,
                         int numSamples, bool bypassed);
    void refreshTempo();

    // The reported latency: the engine's and the step the output goes out late by.
    int latency() const noexcept;

    // The main signal in double precision and the side-chain (at most two
    // channels), both as they passed the input guard, gathered into whole
    // steps of the control grid for the engine.
    quorin::WholeSteps steps;
    // The host block size prepared for; 0 while unprepared.
    int preparedSize = 0;

public:
    juce::AudioProcessorValueTreeState apvts;
    quorin::DataSource dataSource;

private:
    // The host's last values of parameters whose points the engine hears from a later grid step:
    // what a session saved meanwhile stores.
    quorin::HeldHostValues heldValues;
    quorin::Vornalt engine;
    // The samples the host has handed over since the preparation, for the
    // wrapper's control grid: the engine's steps are counted from the same start.
    std::int64_t receivedSamples = 0;
    std::atomic<std::int64_t> streamSamples{0};
    juce::dsp::ProcessSpec processSpec{0.0, 0, 0};
    juce::AudioPlayHead::PositionInfo positionInfo;

public:
    // The host tempo for the editor's sync switches; -1 until a host play head
    // has been seen.
    std::atomic<double> bpm{-1.0};

    // The preset the editor's preset bar counts as current. The instance keeps it, not the window,
    // so that a window closed and opened again shows it and steps from it. The host's session does
    // not store it: a reloaded session shows "Default". Message thread only.
    CurrentPreset currentPreset;

private:
    // The host's bypass: the input delayed by the reported latency, so that a bypassed instance
    // stays in time with the tracks the host delays, and the glide to and from it.
    quorin::BypassGlide bypassGlide;
    juce::CriticalSection processLock;
    quorin::AudioDeviceWatch deviceWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Template01AudioProcessor)
};
