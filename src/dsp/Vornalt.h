#pragma once

#include "dsp/DelayedRaiseGain.h"
#include "dsp/HeardOutputGain.h"
#include "dsp/SimpleDryWet.h"
#include "dsp/afw/HalfBandOversampler.h"
#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqBankB.h"
#include "dsp/eq/HeardRuns.h"
#include "dsp/modules/Color.h"
#include "dsp/modules/DetuneStage.h"
#include "dsp/modules/Doubler.h"
#include "dsp/modules/Flutter.h"
#include "dsp/modules/Harm.h"
#include "dsp/modules/Hiss.h"
#include "dsp/modules/Magnet.h"
#include "dsp/modules/Phaser.h"
#include "dsp/modules/Resonator.h"
#include "dsp/modules/Saturator.h"
#include "dsp/modules/Sidechain.h"
#include "dsp/modules/SidechainDetune.h"
#include "dsp/modules/Squeal.h"
#include "dsp/modules/Wow.h"
#include "dsp/origins/OriginLine.h"
#include "dsp/origins/SampleOrigins.h"
#include "parameters/Config.h"
#include "parameters/NodeGraphParameters.h"
#include "parameters/ProcessorDescriptorParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorin
{
// The audio engine: owns every module and runs one block through the fixed
// chain. Built on the processor's parameter state, which must outlive it.
//
// Threading: initialize() and process() run under the processor's lock and
// never overlap; parameter changes arrive through atomic change flags.
class Vornalt
{
public:
    explicit Vornalt(juce::AudioProcessorValueTreeState& state);
    ~Vornalt();

    Vornalt(const Vornalt&) = delete;
    Vornalt& operator=(const Vornalt&) = delete;

    // Prepares every stage for the rate and block size of `newSpec` and starts the chain from silence:
    // filters, delay lines, tapes, ramps and oscillators begin anew, while the parameter values taken
    // before stay in force. Memory is taken only for a rate or block size that differs from the last
    // one; with the same ones nothing is allocated.
    void initialize(const juce::dsp::ProcessSpec& newSpec);

    // `main` has 2 channels and at most the prepared block size; `sidechain`
    // has 0, 1 or 2 channels and as many samples.
    void process(juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const float>& sidechain);

    // The input samples processed since the last preparation.
    std::int64_t samplesProcessed() const noexcept { return inputSamples; }

    // Puts the hiss and the squeal on fixed noise sequences, the same in every
    // run, so that runs side by side differ only by what they were told.
    void seedNoise(std::uint64_t seed) noexcept;

    // The constant latency the host is told about: that of the x16 oversampler,
    // so that every selectable factor can be delayed up to it.
    int latencySamples = 0;

    static constexpr int numOversamplers = 5;
    // The largest factor the oversampling choice selects (x8); the x16 oversampler only fixes the
    // latency.
    static constexpr int largestOversamplingIndex = numOversamplers - 2;

private:
    // The parameters behind the settings takeParameters() hands the chain's stages.
    struct ChainSettings
    {
        static constexpr std::size_t numNoiseModules = 5; // hiss, squeal, harm, wow, shake

        double globalMix = 0.0;
        float saturation = 0.0f;
        std::array<float, numNoiseModules> amounts{};
        std::array<bool, numNoiseModules> on{};
        bool doublerOn = false;
        bool magnetOn = false;
        float magnetAmount = 0.0f;
        bool phaseOn = false;
        float phaseAmount = 0.0f;
        bool resonatorOn = false;
        float resonatorAmount = 0.0f;

        bool operator==(const ChainSettings& other) const noexcept
        {
            return globalMix == other.globalMix && saturation == other.saturation && amounts == other.amounts &&
                   on == other.on && doublerOn == other.doublerOn && magnetOn == other.magnetOn &&
                   magnetAmount == other.magnetAmount && phaseOn == other.phaseOn && phaseAmount == other.phaseAmount &&
                   resonatorOn == other.resonatorOn && resonatorAmount == other.resonatorAmount;
        }
        bool operator!=(const ChainSettings& other) const noexcept { return !(*this == other); }
    };

    // A gain in decibels scaled by the global mix, converted again only when either moved.
    class GainInDecibels
    {
    public:
        double of(float decibels, double mix) noexcept;

    private:
        float lastDecibels = std::numeric_limits<float>::quiet_NaN();
        double lastMix = 0.0;
        double gain = 0.0;
    };

    void takeParameters();
    ChainSettings readChainSettings() const noexcept;
    void applyChainSettings(const ChainSettings& settings);
    void changeOversampling();
    void processSaturation(juce::dsp::AudioBlock<double>& main, juce::dsp::AudioBlock<float> modulation);
    // The side-chain modulation of one module; tells a module base whether
    // it carries any and whether the side-chain switch is on.
    juce::dsp::AudioBlock<float> modulationFor(sidechain::Sliders module, ProcessWithSidechain* target,
                                               size_t numSamples, bool* activeOut = nullptr);
    void compensateLatency(juce::dsp::AudioBlock<double>& main);
    // The input gain and bank A over one step of the control grid, and what
    // they did to the audio kept in the history.
    void processBankA(juce::dsp::AudioBlock<double>& step, std::int64_t stepStart);
    // Keeps what bank A and the gains around it do to the audio from input
    // sample `stepStart` on, when anything of it changed, for the history.
    void recordBankA(std::int64_t stepStart, const node_graph::BankACourse& course, bool nodesChanged);
    // Hands the history what bank A did up to input sample `stepStart`.
    void commitBankA(std::int64_t stepStart);
    // Bank B and the output gain over the block, each sample following what
    // its audio went through in front of the tape, by the origins it carries.
    // Both decide what they decide once per step of the control grid, so
    // that it falls on the same samples however the blocks are cut.
    void processAfterTape(juce::dsp::AudioBlock<double>& main);
    // `tapeReads`: where the tape read at the step's samples.
    void processStepAfterTape(juce::dsp::AudioBlock<double>& step, const SampleOrigins& stepOrigins,
                              const double* tapeReads);

    SimpleDryWet<double> noiseDryWet;
    SimpleDryWet<double> saturationDryWet;
    juce::dsp::ProcessSpec spec{0.0, 0, 0};
    bool specChanged = false;
    double globalMix = 0.0;

    DoublerProcessor doubler;
    MagnetProcessor magnet;
    Phaser<double> phaser;
    Wow wow;
    Flutter shake;
    Hiss hiss;
    Squeal squeal;
    Harm harm;
    DetuneStage detuneStage;
    SidechainDetuneProcessor<double> sidechainDetune;
    ResonatorStage resonatorStage;
    ResonatorParameters resonatorParameters;
    Color color;
    Saturator<double> saturator;
    SidechainProcessor<float> sidechain;
    node_graph::NodeGraphParameters eqNodesA;
    node_graph::EqBankA eqBankA;
    node_graph::NodeGraphParameters eqNodesB;
    node_graph::EqBankB eqBankB;

    afw::parameters::ProcessorDescriptorParameters<ConfigurationDescriptor::MainTab> mainTabParameters;
    afw::parameters::ProcessorDescriptorParameters<ConfigurationDescriptor::MidBar> midBarParameters;
    DelayedRaiseGain inputGain;
    HeardOutputGain outputGain;
    double outputTarget = 0.0;
    struct
    {
        GainInDecibels input, output;
    } gains;
    ChainSettings appliedChainSettings;
    // What bank A and the gains around it did to the audio, by input sample,
    // and the input samples taken so far.
    node_graph::BankAHistory bankAHistory;
    node_graph::BankACourse bankACourse;
    // Bank A's courses of the block in hand not yet in the history, by the step they start at.
    struct PendingCourse
    {
        std::int64_t time = 0;
        std::int64_t reach = 0;
        node_graph::BankACourse course;
    };
    std::vector<PendingCourse> pendingBankA;
    std::int64_t inputSamples = 0;
    // Where each sample of the block in hand came from, and the stretches of
    // each channel's block that went through the same part of the history.
    SampleOriginsBuffer origins;
    std::array<node_graph::HeardRuns, SampleOrigins::numChannels> heardRuns;
    // The origins of the samples inside the oversampler's filters.
    OriginLine oversampledOrigins;
    // The longest delay the stages between the banks add besides the tape's, in samples.
    double chainDelaySamples = 0.0;
    // The saturation drive last handed over, and how long a rise of the input
    // gain must still wait: for a lowered drive's fall, or for the equaliser's
    // chain crossfade, to end.
    float saturationDrive = 0.0f;
    int inputRaiseWaitSamples = 0;
    juce::AbstractFifo latencyFifo{1024};
    juce::AudioBuffer<double> latencyBuffer{2, 1024};
    juce::AudioBuffer<float> saturationSidechain;
    std::array<std::unique_ptr<afw::dsp::HalfBandOversampler>, numOversamplers> oversamplers;
    int oversamplingIndex = 0;
};
} // namespace quorin
