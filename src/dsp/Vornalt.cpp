#include "dsp/Vornalt.h"

#include "dsp/ControlGrid.h"
#include "dsp/Decibels.h"
#include "dsp/Invariant.h"
#include "dsp/eq/EqNodeRules.h"

#include <cmath>
#include <utility>

namespace quorin
{
namespace
{
using afw::parameters::ChoicePosition;
using afw::parameters::SliderPosition;
using afw::parameters::SwitchPosition;

// The main-tab and mid-bar parameters the engine reads, found by id in their groups' position books.
// The main tab's "pull" is not among them: the second equaliser bank reads the global pull through
// the equaliser's parameters.
constexpr auto& mainTabPositions = ConfigurationDescriptor::MainTab::positions;
constexpr auto inputSlider = mainTabPositions.slider("input");
constexpr auto mixSlider = mainTabPositions.slider("mix");
constexpr auto outputSlider = mainTabPositions.slider("output");
constexpr auto colorSlider = mainTabPositions.slider("color");
constexpr auto saturationSlider = mainTabPositions.slider("saturation");
constexpr auto speedSlider = mainTabPositions.slider("speed");

constexpr auto& midBarPositions = ConfigurationDescriptor::MidBar::positions;
constexpr auto wowAmount = midBarPositions.slider("wow");
constexpr auto shakeAmount = midBarPositions.slider("shake");
constexpr auto hissAmount = midBarPositions.slider("hiss");
constexpr auto squealAmount = midBarPositions.slider("squeal");
constexpr auto harmAmount = midBarPositions.slider("harm");
constexpr auto magnetAmount = midBarPositions.slider("magnet");
constexpr auto resonatorAmount = midBarPositions.slider("resonator");
constexpr auto phaseAmount = midBarPositions.slider("phase");

constexpr auto doublerSwitch = midBarPositions.switchAt("doubler");
constexpr auto detuneSwitch = midBarPositions.switchAt("detune");
constexpr auto sidechainDetuneSwitch = midBarPositions.switchAt("sidechainDetune");
constexpr auto sidechainSwitch = midBarPositions.switchAt("sidechain");
constexpr auto wowOn = midBarPositions.switchAt("WowBypass");
constexpr auto shakeOn = midBarPositions.switchAt("ShakeBypass");
constexpr auto hissOn = midBarPositions.switchAt("HissBypass");
constexpr auto squealOn = midBarPositions.switchAt("SquealBypass");
constexpr auto harmOn = midBarPositions.switchAt("HarmBypass");
constexpr auto magnetOn = midBarPositions.switchAt("MagnetBypass");
constexpr auto resonatorOn = midBarPositions.switchAt("ResonatorBypass");
constexpr auto phaseOn = midBarPositions.switchAt("PhaseBypass");

constexpr auto oversamplingChoice = midBarPositions.choice("oversampling");

constexpr float gainRampSeconds = 0.02f;

// The longest block any host prepares the engine for, and the step it may gather besides.
constexpr double longestBlockReached = 4096.0 + ControlGrid::spacing;
constexpr float stageRampSeconds = 0.05f;

// The input and output gains take JUCE's conversion, 10^(dB x 0.05), which
// rounds differently in the last bit from gainFactorOf()'s 10^(dB / 20).
double decibelsToGain(double decibels)
{
    return juce::Decibels::decibelsToGain(decibels, silenceDecibels);
}

template<typename Parameters>
bool isOn(const Parameters& parameters, SwitchPosition position)
{
    return parameters.isOn(position);
}

template<typename Parameters>
float valueOf(const Parameters& parameters, SliderPosition position)
{
    return parameters.valueOf(position);
}
} // namespace

Vornalt::Vornalt(juce::AudioProcessorValueTreeState& state)
    : phaser(state)
    , detuneStage(state)
    , sidechainDetune(state)
    , resonatorParameters(state)
    , sidechain(state)
    , eqNodesA(state)
    , eqNodesB(state)
    , mainTabParameters(ConfigurationDescriptor::mainTab, state, nullptr, {})
    , midBarParameters(ConfigurationDescriptor::midBar, state, nullptr, {})
{
    inputGain.setInitialGainLinear(0.0);
    wow.followOrigins(&origins.block());
    shake.followOrigins(&origins.block());

    for (int k = 0; k < numOversamplers; ++k)
    {
        oversamplers[static_cast<size_t>(k)] =
            std::make_unique<afw::dsp::HalfBandOversampler>(2, static_cast<size_t>(k));
        auto& oversampler = *oversamplers[static_cast<size_t>(k)];
        latencySamples = std::max(latencySamples, static_cast<int>(oversampler.getLatencyInSamples()));
    }
}

Vornalt::~Vornalt() = default;

void Vornalt::initialize(const juce::dsp::ProcessSpec& newSpec)
{
    specChanged = true;
    spec = newSpec;

    noiseDryWet.prepare(spec, stageRampSeconds);
    for (auto* module : std::initializer_list<ProcessWithSidechain*>{&wow, &shake, &hiss, &squeal, &harm})
        module->prepare(spec);
    detuneStage.prepare(spec);
    color.prepare(spec.sampleRate);
    resonatorStage.prepare(spec);
    resonatorParameters.prepare(spec);
    sidechainDetune.prepare(spec);

    inputGain.prepare(spec, gainRampSeconds);
    outputGain.prepare(spec, gainRampSeconds);
    inputRaiseWaitSamples = 0;

    const auto delaySize = static_cast<int>(2 * spec.maximumBlockSize) + latencySamples;
    latencyBuffer.setSize(static_cast<int>(spec.numChannels), delaySize, false, true);
    latencyFifo.setTotalSize(delaySize);
    latencyFifo.reset();

    eqBankA.prepare(spec);
    eqBankB.prepare(spec);
    sidechain.prepare(spec);
    phaser.prepare(spec);
    magnet.prepare(spec);
    doubler.prepare(spec);

    // The longest way audio may take between the banks besides the tape: the
    // oversampler, the Detune's vibrato, the Doubler and Wow and Shake at their deepest.
    auto longestOversampling = 0.0;
    for (const auto& oversampler : oversamplers)
        longestOversampling = std::max(longestOversampling, oversampler->getLatencyInSamples());
    const auto longestSpreadSeconds = DoublerProcessor::longestDelaySeconds + Wow::parameters.longestDelaySeconds() +
                                      Flutter::parameters.longestDelaySeconds() + DetuneVibrato::longestDelaySeconds();
    chainDelaySamples = longestOversampling + longestSpreadSeconds * spec.sampleRate;
    bankAHistory.prepare();
    pendingBankA.clear();
    pendingBankA.reserve(spec.maximumBlockSize / ControlGrid::spacing + 2);
    inputSamples = 0;
    origins.prepare(spec.maximumBlockSize);
    for (auto& runs : heardRuns)
        runs.prepare(spec.maximumBlockSize, spec.sampleRate);
    oversampledOrigins.prepare(static_cast<int>(std::ceil(longestOversampling)), SampleOrigins::numChannels);

    for (auto& oversampler : oversamplers)
        oversampler->initProcessing(spec.maximumBlockSize);

    // The Saturation stage gets everything for the largest factor here, so that a change of factor,
    // which a host may automate on the audio thread, only restarts it at its rate.
    const auto largestFactor = juce::uint32{1} << largestOversamplingIndex;
    const juce::dsp::ProcessSpec largestOversampledSpec{spec.sampleRate * largestFactor,
                                                        spec.maximumBlockSize * largestFactor, spec.numChannels};
    saturator.prepare(largestOversampledSpec);
    saturationDryWet.prepare(largestOversampledSpec, stageRampSeconds);
    saturationSidechain.setSize(static_cast<int>(spec.numChannels),
                                static_cast<int>(largestOversampledSpec.maximumBlockSize));
    saturationSidechain.clear();
}

Vornalt::ChainSettings Vornalt::readChainSettings() const noexcept
{
    const auto& main = mainTabParameters;
    const auto& mid = midBarParameters;
    ChainSettings settings;
    settings.globalMix = globalMix;
    settings.saturation = valueOf(main, saturationSlider);
    constexpr std::array<std::pair<SliderPosition, SwitchPosition>, ChainSettings::numNoiseModules> noiseModules{
        {{hissAmount, hissOn},
         {squealAmount, squealOn},
         {harmAmount, harmOn},
         {wowAmount, wowOn},
         {shakeAmount, shakeOn}}};
    for (std::size_t module = 0; module < noiseModules.size(); ++module)
    {
        settings.amounts[module] = valueOf(mid, noiseModules[module].first);
        settings.on[module] = isOn(mid, noiseModules[module].second);
    }
    settings.doublerOn = isOn(mid, doublerSwitch);
    settings.magnetOn = isOn(mid, magnetOn);
    settings.magnetAmount = valueOf(mid, magnetAmount);
    settings.phaseOn = isOn(mid, phaseOn);
    settings.phaseAmount = valueOf(mid, phaseAmount);
    settings.resonatorOn = isOn(mid, resonatorOn);
    settings.resonatorAmount = valueOf(mid, resonatorAmount);
    return settings;
}

void Vornalt::applyChainSettings(const ChainSettings& settings)
{
    saturator.setMix(settings.saturation);
    saturator.setGlobalMix(settings.saturation);
    saturator.setEnabled(1.0f);

    const auto globalMixFloat = static_cast<float>(settings.globalMix);
    std::array<ProcessWithSidechain*, ChainSettings::numNoiseModules> noiseModules{&hiss, &squeal, &harm, &wow, &shake};
    for (std::size_t module = 0; module < noiseModules.size(); ++module)
    {
        noiseModules[module]->setEnabled(settings.on[module] ? 1.0f : 0.0f);
        noiseModules[module]->setMix(settings.amounts[module]);
        noiseModules[module]->setGlobalMix(globalMixFloat);
    }

    doubler.setEnabled(settings.doublerOn);

    const auto magnetOnAmount = settings.magnetOn ? settings.magnetAmount : 0.0f;
    magnet.setAmount(static_cast<float>(magnetOnAmount * settings.globalMix));

    phaser.setMix(settings.phaseOn ? globalMixFloat : 0.0f);
    phaser.setAmount(settings.phaseAmount);

    resonatorStage.setTargets(settings.resonatorAmount,
                              settings.resonatorOn ? static_cast<float>(settings.globalMix) : 0.0f);

    noiseDryWet.mixRamp.setTargetValue(globalMixFloat);
    saturationDryWet.mixRamp.setTargetValue(globalMixFloat);
}

void Vornalt::takeParameters()
{
    auto& main = mainTabParameters;
    auto& mid = midBarParameters;

    // A preparation starts the stages from their resting settings: every setting is handed over
    // again, however few of them moved.
    const auto handEverythingOver = specChanged;

    if (main.takeChange(SliderPosition{speedSlider}))
    {
        const auto rateScale = std::exp2(2.0 * valueOf(main, speedSlider));
        wow.setLfoRateScale(rateScale);
        shake.setLfoRateScale(rateScale);
        squeal.setSpeed(valueOf(main, speedSlider));
    }

    // A new mix reaches the gains in the same block as the modules: a host
    // that cuts its blocks elsewhere hears it at the same sample.
    if (main.takeChange(SliderPosition{mixSlider}))
    {
        globalMix = valueOf(main, mixSlider);
        color.setMix(globalMix);
    }

    const auto settings = readChainSettings();

    // While the saturation drive falls, its output compensation rises with it:
    // a rise of the input gain waits until that fall has ended, so the louder
    // input never meets the higher drive's gain. So it does while the equaliser
    // crossfades from its old chain, which the louder input must not meet either.
    if (settings.saturation < saturationDrive)
        inputRaiseWaitSamples = static_cast<int>(std::ceil(ProcessWithSidechain::rampSeconds * spec.sampleRate));
    saturationDrive = settings.saturation;
    inputRaiseWaitSamples = std::max(inputRaiseWaitSamples, node_graph::eqBankAShapeChangeSamples(eqNodesA, eqBankA));

    inputGain.setGainLinear(gains.input.of(valueOf(main, inputSlider), globalMix), inputRaiseWaitSamples);
    outputTarget = gains.output.of(valueOf(main, outputSlider), globalMix);

    if (main.takeChange(SliderPosition{colorSlider}))
        color.setColor(valueOf(main, colorSlider));

    // Every setter below only heads for the value it is given, so handing the same values over again
    // changes nothing: they are handed over when one of them moved.
    if (handEverythingOver || settings != appliedChainSettings)
    {
        applyChainSettings(settings);
        appliedChainSettings = settings;
    }

    if (mid.takeChange(SwitchPosition{detuneSwitch}))
        detuneStage.setEngaged(isOn(mid, detuneSwitch));
    if (mid.takeChange(SwitchPosition{sidechainSwitch}))
        sidechain.setEnabled(isOn(mid, sidechainSwitch));
    if (mid.takeChange(SwitchPosition{sidechainDetuneSwitch}))
        sidechainDetune.setEnabled(isOn(mid, sidechainDetuneSwitch));

    if (mid.takeChange(ChoicePosition{oversamplingChoice}) || specChanged)
        changeOversampling();
}

double Vornalt::GainInDecibels::of(float decibels, double mix) noexcept
{
    if (decibels != lastDecibels || mix != lastMix)
    {
        lastDecibels = decibels;
        lastMix = mix;
        gain = decibelsToGain(decibels * mix);
    }
    return gain;
}

void Vornalt::changeOversampling()
{
    oversamplingIndex = juce::jlimit(0, largestOversamplingIndex, midBarParameters.choiceIndexOf(oversamplingChoice));
    auto& oversampler = *oversamplers[static_cast<size_t>(oversamplingIndex)];
    // A factor used before still holds the filter history of that time; it
    // must start clean, or the first block replays stale audio.
    oversampler.reset();
    oversampledOrigins.reset();
    const auto latencyOfChoice = oversampler.getLatencyInSamples();

    // Restart the compensation delay holding exactly the difference to the
    // reported latency, so every factor comes out equally late.
    // Of its storage only those samples are read before they are written again.
    latencyFifo.reset();
    const auto delay = static_cast<int>(latencySamples - latencyOfChoice);
    for (int channel = 0; channel < latencyBuffer.getNumChannels(); ++channel)
        latencyBuffer.clear(channel, 0, delay);
    latencyFifo.finishedWrite(delay);

    // Everything the stage needs was made for the largest factor by initialize(): it only restarts
    // at the new rate, allocating nothing.
    const auto oversampledRate = spec.sampleRate * static_cast<double>(1 << oversamplingIndex);
    saturator.restartAt(oversampledRate);
    saturationDryWet.restartAt(oversampledRate);
    // The stage starts on its settings and fades in from this block's first
    // sample, however long the block is.
    saturator.setEnabled(1.0f);
    saturationDryWet.mixRamp.setTargetValue(static_cast<float>(globalMix));
    specChanged = false;
}

juce::dsp::AudioBlock<float> Vornalt::modulationFor(sidechain::Sliders module, ProcessWithSidechain* target,
                                                    size_t numSamples, bool* activeOut)
{
    bool active = false;
    auto block = sidechain.getModulationBlock(module, numSamples, active);
    if (activeOut != nullptr)
        *activeOut = active;
    if (target != nullptr)
    {
        target->setSidechainActive(active);
        target->setSidechainEnabled(isOn(midBarParameters, sidechainSwitch));
    }
    return block;
}

void Vornalt::process(juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const float>& sidechainInput)
{
    takeParameters();

    const auto numSamples = main.getNumSamples();
    sidechain.processEnvelope(sidechainInput);
    auto wowModulation = modulationFor(sidechain::wow, &wow, numSamples);
    auto shakeModulation = modulationFor(sidechain::shake, &shake, numSamples);
    auto harmModulation = modulationFor(sidechain::harm, &harm, numSamples);
    bool phaserModulated = false;
    auto phaserModulation = modulationFor(sidechain::phaser, nullptr, numSamples, &phaserModulated);
    auto hissModulation = modulationFor(sidechain::hiss, &hiss, numSamples);
    auto squealModulation = modulationFor(sidechain::squeal, &squeal, numSamples);
    bool resonatorModulated = false;
    auto resonatorModulation = modulationFor(sidechain::resonator, nullptr, numSamples, &resonatorModulated);
    auto saturationModulation = modulationFor(sidechain::saturation, &saturator, numSamples);

    // It follows its switch itself: off, it fades out and then does nothing.
    sidechainDetune.process(main, sidechainInput);

    const auto blockStart = inputSamples;
    inputRaiseWaitSamples = std::max(0, inputRaiseWaitSamples - static_cast<int>(numSamples));
    ControlGrid::forEachStep(blockStart, numSamples,
                             [&](std::size_t start, std::size_t length)
                             {
                                 auto step = main.getSubBlock(start, length);
                                 processBankA(step, blockStart + static_cast<std::int64_t>(start));
                             });
    origins.startBlock(blockStart, numSamples);

    resonatorParameters.applyTo(resonatorStage);
    resonatorStage.process(main, resonatorModulation, resonatorModulated);

    detuneStage.process(main, &origins.block());
    processSaturation(main, saturationModulation);

    if (main.getNumChannels() == 2)
        doubler.process(main, &origins.block());
    phaser.process(main, phaserModulation, phaserModulated);

    noiseDryWet.pushDrySamples(main);
    hiss.process(main, hissModulation);
    squeal.process(main, squealModulation);
    harm.process(main, harmModulation);
    noiseDryWet.mixWetSamplesByRamp(main);
    wow.process(main, wowModulation);
    shake.process(main, shakeModulation);

    color.process(main);
    magnet.process(main);

    processAfterTape(main);
    inputSamples += static_cast<std::int64_t>(numSamples);
    compensateLatency(main);
}

void Vornalt::seedNoise(std::uint64_t seed) noexcept
{
    hiss.seedNoise(seed);
    squeal.seedNoise(seed + 1);
}

void Vornalt::processBankA(juce::dsp::AudioBlock<double>& step, std::int64_t stepStart)
{
    const auto inputGainCourse = inputGain.course();
    inputGain.process(step);
    const auto nodesChanged = node_graph::processEqBankA(eqNodesA, eqBankA, step, bankACourse);
    bankACourse.settings.inputGain = inputGain.getTargetGainLinear();
    bankACourse.settings.outputGain = outputTarget;
    bankACourse.inputGain = inputGainCourse;
    bankACourse.tone = {color.getLowShelfGainDb(), color.getHighShelfGainDb()};
    recordBankA(stepStart, bankACourse, nodesChanged);
}

void Vornalt::recordBankA(std::int64_t stepStart, const node_graph::BankACourse& course, bool nodesChanged)
{
    // Look-ups reach back as far as the tape may yet read, and the stages behind it add, from the
    // end of the longest block the engine is handed; taken as the same length whatever size it
    // was prepared for, so that which changes share an entry never depends on the host's blocks.
    const auto reach = detuneStage.getTransport().longestDelay() + chainDelaySamples + longestBlockReached;

    const auto& newest = pendingBankA.empty() ? bankAHistory.newest().course : pendingBankA.back().course;
    const auto nothingKept = bankAHistory.size() == 0 && pendingBankA.empty();
    if (nothingKept || nodesChanged || course.settings != newest.settings || course.tone != newest.tone)
    {
        // At most one course a step, and every one is committed within its block: room for the
        // steps of the longest block is room for all. A course left out would leave bank B undoing
        // settings bank A no longer ran.
        VORNALT_INVARIANT(pendingBankA.size() < pendingBankA.capacity());
        if (pendingBankA.size() < pendingBankA.capacity())
            pendingBankA.push_back({stepStart, static_cast<std::int64_t>(std::ceil(reach)), course});
    }
}

void Vornalt::commitBankA(std::int64_t stepStart)
{
    // What bank A did in the steps up to this one goes into the history now, in their order: the
    // steps behind the tape see the history exactly as it stood at their own time, however many
    // steps bank A ran ahead in the same block.
    auto committed = pendingBankA.begin();
    for (; committed != pendingBankA.end() && committed->time <= stepStart; ++committed)
    {
        bankAHistory.setReach(committed->reach);
        bankAHistory.record(committed->time, committed->course);
    }
    pendingBankA.erase(pendingBankA.begin(), committed);
}

void Vornalt::processAfterTape(juce::dsp::AudioBlock<double>& main)
{
    const auto& blockOrigins = origins.block();
    // The origins were taken for this very block; a sample without one would
    // pass bank B untouched.
    VORNALT_INVARIANT(blockOrigins.size() == main.getNumSamples());
    const auto numSamples = std::min(main.getNumSamples(), blockOrigins.size());
    ControlGrid::forEachStep(inputSamples, numSamples,
                             [&](std::size_t start, std::size_t length)
                             {
                                 auto step = main.getSubBlock(start, length);
                                 commitBankA(inputSamples + static_cast<std::int64_t>(start));
                                 processStepAfterTape(step, blockOrigins.piece(start, length),
                                                      detuneStage.lastTapeReads() + start);
                             });
}

void Vornalt::processStepAfterTape(juce::dsp::AudioBlock<double>& step, const SampleOrigins& stepOrigins,
                                   const double* tapeReads)
{
    const auto numSamples = step.getNumSamples();

    // Channels that came the same way are followed together.
    const auto alike = stepOrigins.channelsAlike();
    const auto groups = alike ? std::size_t{1} : SampleOrigins::numChannels;
    const auto channelsPerGroup = alike ? SampleOrigins::numChannels : std::size_t{1};
    for (std::size_t group = 0; group < groups; ++group)
        heardRuns[group].split(stepOrigins.earliest(group), stepOrigins.latest(group), numSamples, bankAHistory);
    if (alike)
        heardRuns[1].continueFrom(heardRuns[0]);

    eqBankB.beginBlock(eqNodesB, bankAHistory);
    for (std::size_t group = 0; group < groups; ++group)
        eqBankB.process(step, group, channelsPerGroup, heardRuns[group], bankAHistory, tapeReads);
    eqBankB.endBlock(eqNodesB, step);

    outputGain.setTarget(outputTarget);
    for (std::size_t group = 0; group < groups; ++group)
        outputGain.process(step, group, channelsPerGroup, heardRuns[group]);
}

void Vornalt::processSaturation(juce::dsp::AudioBlock<double>& main, juce::dsp::AudioBlock<float> modulation)
{
    auto& oversampler = *oversamplers[static_cast<size_t>(oversamplingIndex)];
    auto up = oversampler.processSamplesUp(main);
    const auto numSamples = main.getNumSamples();
    const auto upSamples = up.getNumSamples();

    saturationDryWet.pushDrySamples(up);

    // Hold each side-chain value for as many oversampled samples as the factor.
    if (modulation.getNumChannels() > 0 && numSamples > 0 && numSamples <= upSamples)
    {
        const auto factor = upSamples / numSamples;
        const auto channels =
            std::min(modulation.getNumChannels(), static_cast<size_t>(saturationSidechain.getNumChannels()));
        for (size_t channel = 0; channel < channels; ++channel)
        {
            const auto* source = modulation.getChannelPointer(channel);
            auto* destination = saturationSidechain.getWritePointer(static_cast<int>(channel));
            for (size_t i = 0; i < numSamples; ++i)
                std::fill_n(destination + i * factor, factor, source[i]);
        }
    }

    auto upSidechain = juce::dsp::AudioBlock<float>(saturationSidechain).getSubBlock(0, upSamples);
    saturator.process(up, upSidechain);
    saturationDryWet.mixWetSamplesByRamp(up);

    oversampler.processSamplesDown(main);

    // The audio comes out of the oversampler's filters that much later (a
    // factor without latency moves nothing, and a change of factor empties
    // the line anyway).
    const auto latency = oversampler.getLatencyInSamples();
    if (latency > 0)
        for (std::size_t channel = 0; channel < SampleOrigins::numChannels; ++channel)
            oversampledOrigins.process(origins.block(), channel, latency);
}

void Vornalt::compensateLatency(juce::dsp::AudioBlock<double>& main)
{
    const auto numSamples = static_cast<int>(main.getNumSamples());
    const auto channels = std::min(static_cast<int>(main.getNumChannels()), latencyBuffer.getNumChannels());

    // The line holds the difference to the reported latency, at most that
    // latency, besides room for two of the longest blocks: a block always fits
    // in, and as many samples come out as go in.
    VORNALT_INVARIANT(numSamples <= latencyFifo.getFreeSpace());
    {
        const auto write = latencyFifo.write(std::min(numSamples, latencyFifo.getFreeSpace()));
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* source = main.getChannelPointer(static_cast<size_t>(channel));
            if (write.blockSize1 > 0)
                latencyBuffer.copyFrom(channel, write.startIndex1, source, write.blockSize1);
            if (write.blockSize2 > 0)
                latencyBuffer.copyFrom(channel, write.startIndex2, source + write.blockSize1, write.blockSize2);
        }
    }

    VORNALT_INVARIANT(numSamples <= latencyFifo.getNumReady());
    const auto read = latencyFifo.read(std::min(numSamples, latencyFifo.getNumReady()));
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* destination = main.getChannelPointer(static_cast<size_t>(channel));
        if (read.blockSize1 > 0)
            std::copy_n(latencyBuffer.getReadPointer(channel, read.startIndex1), read.blockSize1, destination);
        if (read.blockSize2 > 0)
            std::copy_n(latencyBuffer.getReadPointer(channel, read.startIndex2), read.blockSize2,
                        destination + read.blockSize1);
    }
}
} // namespace quorin
