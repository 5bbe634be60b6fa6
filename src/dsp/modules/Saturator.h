#pragma once

#include "dsp/ProcessWithSidechain.h"
#include "dsp/SimpleDryWet.h"
#include "dsp/afw/PeakBallistics.h"

#include <juce_dsp/juce_dsp.h>

// Tape saturation as a level-dependent gain rather than a waveshaper: at the
// signal's instantaneous level L it takes the gain a tanh curve would apply,
// tanh(preGain x L) / L, smooths that gain with an envelope that rises at once
// and falls with a release time, multiplies the signal by it and by an output
// compensation, and blends the result with the input by sqrt(drive).
//
// Every law follows the drive d (0..1): pre-gain +48 d dB, output gain
// -32 d dB, wet share sqrt(d), release (1 - 0.9 d) x 626.8 ms. Transients pass
// with more gain; sustained loud passages settle towards the tanh curve.
//
// The level is taken from channel 0 (the mean of both magnitudes for a stereo
// block) and every channel receives the same gain.
template<typename SampleType>
class Saturator : public ProcessWithSidechain
{
public:
    Saturator();

    // Starts the module afresh at another rate, as a preparation at that rate
    // would leave it (ramps at rest for the new rate, the envelope and both
    // blends from 0), keeping the buffers: blocks may stay as long as the
    // preparation's. Allocates nothing, so that the oversampling factor around
    // the module can change on the audio thread.
    void restartAt(double sampleRate) noexcept;

    static SampleType preGainForDrive(SampleType drive) noexcept;
    static SampleType outputGainForDrive(SampleType drive) noexcept;
    static SampleType releaseMsForDrive(SampleType drive) noexcept;

private:
    void processInternal(juce::dsp::AudioBlock<SampleType> block) override;
    void processInternalWithSidechain(juce::dsp::AudioBlock<SampleType> block,
                                      juce::dsp::AudioBlock<const float> amountBlock) override;
    void reset() override {}
    void setMixInternal(float newAmount, float newGlobalMix) override;
    void prepareInternal(const juce::dsp::ProcessSpec& spec) override;

    void detectLevel(juce::dsp::AudioBlock<const SampleType> block);
    void divideGainByLevel(int numSamples);
    void applyGain(juce::dsp::AudioBlock<SampleType> block);

    SampleType drive = 0;
    // The pre-gain the envelope's present gains were made with.
    SampleType envelopePreGain = 1;
    juce::AudioBuffer<SampleType> releaseBuffer;
    juce::AudioBuffer<SampleType> detectorBuffer; // the rectified level
    juce::AudioBuffer<SampleType> gainBuffer;
    juce::AudioBuffer<SampleType> outputGainBuffer;
    juce::AudioBuffer<SampleType> wetShareBuffer;
    juce::AudioBuffer<SampleType> preGainBuffer; // per sample, for the side-chain drive
    juce::AudioBuffer<float> driveBuffer;
    SimpleDryWet<SampleType> dryWet;
    afw::dsp::PeakBallistics<SampleType> ballistics;
};

extern template class Saturator<double>;
