#pragma once

#include "dsp/SimpleDryWet.h"
#include "dsp/afw/LinearSmoothedBuffer.h"
#include "dsp/origins/SampleOrigins.h"

#include <juce_dsp/juce_dsp.h>

// The common frame of the tape modules that an amount drives and the
// side-chain can modulate (Wow, Shake, Hiss, Squeal, Harm, Saturation).
//
// At the start of a block, and again wherever one of its ramps comes to rest
// within the block, it decides whether the module has anything to do; if so it
// forms the module's amount (the amount ramp plus the gated side-chain
// modulation, clamped to 0..1, optionally times the global mix), lets the
// module run either its cheaper scalar processing (amount at rest, no
// modulation) or its per-sample processing, and crossfades the result with the
// untouched input by the module's on/off ramp (and, for modules that ask for
// it, by the amount itself).
//
// A module that rests (switched off, or neither amount nor modulation, or a
// global mix at rest at zero) is skipped: its block leaves bit for bit
// unchanged, no ramp advances and reset() is called instead.
//
// Everything runs on the audio thread but prepare(), which runs on the
// preparing thread while no block is processed.
class ProcessWithSidechain
{
public:
    // useAmountAsMix: the modulated amount is also the module's wet share.
    // multiplyByGlobalMix: the per-sample amount is multiplied by the global-mix
    // ramp (only then does that ramp advance).
    ProcessWithSidechain(bool useAmountAsMix, bool multiplyByGlobalMix);

    ProcessWithSidechain(const ProcessWithSidechain&) = delete;
    ProcessWithSidechain& operator=(const ProcessWithSidechain&) = delete;

    // Prepares the ramps (0.05 s, each resting at its present target) and both
    // crossfades (standing at 0), then the module itself.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // One block in place. `sidechain` is the module's modulation block (one
    // value per sample, -1..1); it is scaled in place by the side-chain gate
    // when the per-sample processing runs.
    void process(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<float> sidechain);

    // The module's amount (0..1): target of the amount ramp and, at once, the
    // module's own settled value.
    void setMix(float newAmount);

    // The global mix as this module sees it (0..1).
    void setGlobalMix(float newGlobalMix);

    // Target of the on/off crossfade: 1 on, 0 off.
    void setEnabled(float newEnabled);

    // Whether the side-chain stage produces modulation for this module.
    void setSidechainActive(bool active);

    // The side-chain switch. The gate opens only when it and the module's
    // modulation are both on.
    void setSidechainEnabled(bool enabled);

    // For a module that delays its audio: the origins of the blocks it is
    // given, which it takes the same way as their samples and which the
    // crossfades with the untouched input mix back in. Owned by the caller.
    void followOrigins(quorin::SampleOrigins* origins) noexcept { blockOrigins = origins; }

    static constexpr float rampSeconds = 0.05f;

protected:
    // Modules are held by value and destroyed as their own type.
    ~ProcessWithSidechain() = default;

    float getAmount() const noexcept { return amount; }
    // The origins of the run being processed, if followed.
    quorin::SampleOrigins* getOrigins() noexcept { return blockOrigins != nullptr ? &runOrigins : nullptr; }
    float getGlobalMixInput() const noexcept { return globalMixInput; }
    // Whether the amount ramp is moving over the samples being processed (a
    // change of the amount, as against side-chain modulation).
    bool isAmountGliding() const noexcept { return amountGliding; }

    // For a module that can run at another rate than prepared for: the ramps
    // and crossfades of prepare() set for that rate, keeping their storage.
    // Allocates nothing.
    void restartRampsAt(double sampleRate) noexcept;

private:
    // Processes the block in place with the settled amount (setMixInternal).
    virtual void processInternal(juce::dsp::AudioBlock<double> block) = 0;

    // Processes the block in place with one amount per sample; `amountBlock`
    // has the block's length and the prepared channel count.
    virtual void processInternalWithSidechain(juce::dsp::AudioBlock<double> block,
                                              juce::dsp::AudioBlock<const float> amountBlock) = 0;

    // Called instead of processing in every block in which the module rests.
    virtual void reset() = 0;

    // Derives the module's settled value from a new amount or global mix.
    virtual void setMixInternal(float newAmount, float newGlobalMix) = 0;

    virtual void prepareInternal(const juce::dsp::ProcessSpec& spec) = 0;

    void processRun(juce::dsp::AudioBlock<double> block, juce::dsp::AudioBlock<float> sidechain);
    // The samples until the first of the ramps that decide how the module runs
    // comes to rest; unbounded while none moves.
    size_t samplesUntilARampRests() const noexcept;
    bool shouldSkip() const noexcept;
    bool needsPerSampleAmount() const noexcept;
    void addGatedModulation(juce::dsp::AudioBlock<float> amountBlock, juce::dsp::AudioBlock<float> sidechain,
                            int numSamples);
    void multiplyByGlobalMixRamp(juce::dsp::AudioBlock<float> amountBlock, int numSamples);
    void updateSidechainGate();

    float amount = 0.0f;
    float globalMixInput = 0.0f;
    const bool useAmountAsMix;
    const bool multiplyByGlobalMix;
    bool sidechainEnabled = true;
    bool sidechainActive = true;
    bool amountGliding = false;

    afw::dsp::LinearSmoothedBuffer<float> sidechainGate;
    afw::dsp::LinearSmoothedBuffer<float> mixRamp;
    afw::dsp::LinearSmoothedBuffer<float> globalMixRamp;
    SimpleDryWet<double> enableDryWet;
    SimpleDryWet<double> amountDryWet;
    quorin::SampleOrigins* blockOrigins = nullptr;
    // The part of the block's origins that the run being processed holds.
    quorin::SampleOrigins runOrigins;
};
