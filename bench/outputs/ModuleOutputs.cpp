// Records what each module and the whole engine put out for a fixed set of
// signals, rates, block sizes and parameter moves, and compares a later build's
// output with such a recording. It proves that an optimisation leaves the sound
// alone: for every case it reports whether the output is bit-identical and, if
// not, how far it strays, in dB below the RMS of the recorded output.
//
//   vornalt_module_outputs record DIR         writes one file per case into DIR
//   vornalt_module_outputs compare DIR [dB]   compares with DIR; exit code 1 when
//                                             a case differs by more than dB
//                                             (default -120)
//   vornalt_module_outputs list               names the cases
//
// The noise modules (Hiss, Squeal) draw from a clock-seeded generator, so they
// cannot be recorded; the Squeal's filter is recorded on its own instead, and
// the engine cases leave both noise modules off.

#include "dsp/Vornalt.h"
#include "dsp/modules/Color.h"
#include "dsp/modules/Doubler.h"
#include "dsp/modules/Flutter.h"
#include "dsp/modules/Harm.h"
#include "dsp/modules/Magnet.h"
#include "dsp/modules/Phaser.h"
#include "dsp/modules/Resonator.h"
#include "dsp/modules/Saturator.h"
#include "dsp/modules/Squeal.h"
#include "dsp/modules/Wow.h"

#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Length of every run in seconds; forEachRun turns it into a sample count by truncation, 14400
// samples at 48 kHz, so a recording's length depends on its rate.
constexpr double seconds = 0.3;

// Where in the run (as a share of its length) parameters move.
constexpr double firstMove = 0.4;
// crosses() turns these shares into one sample index per run; with the 14400 samples at 48 kHz the
// first move falls on sample 5760 and the second on sample 10080.
constexpr double secondMove = 0.7;

// The input a run is fed; silence leaves the buffer as cleared, which checks what each case puts
// out with no input at all.
enum class Signal
{
    sine,
    noise,
    impulse,
    silence
};

// The names end up in the file names and are what moduleOf searches for to split a run name, so a
// case name must not contain "-sine-", "-noise-", "-impulse-" or "-silence-"; the order here is
// the order runs are made in.
const std::vector<std::pair<Signal, const char*>> signals{
    {Signal::sine, "sine"}, {Signal::noise, "noise"}, {Signal::impulse, "impulse"}, {Signal::silence, "silence"}};

// Two different channels, so that stereo processing shows.
juce::AudioBuffer<double> makeInput(Signal signal, double sampleRate, int numSamples)
{
    juce::AudioBuffer<double> buffer(2, numSamples);
    // A JUCE AudioBuffer's contents are undefined until written, and the silence case returns
    // before anything is copied in, so the clear is what makes silence zero.
    buffer.clear();
    std::vector<double> left, right;
    // Each signal but silence fills both vectors, which are copied into the buffer after the
    // switch; the two channels get different arguments, and every argument is fixed, so a later
    // build sees exactly the same input.
    switch (signal)
    {
        case Signal::sine:
            left = test::makeSine(440.0, sampleRate, numSamples, 0.5);
            right = test::makeSine(1000.0, sampleRate, numSamples, 0.3);
            break;
        case Signal::noise:
            left = test::makeNoise(numSamples, 11, 0.5);
            right = test::makeNoise(numSamples, 12, 0.5);
            break;
        case Signal::impulse:
            left = test::makeImpulse(numSamples, 100);
            right = test::makeImpulse(numSamples, numSamples / 2, 0.7);
            break;
        case Signal::silence:
            // Leaves before the copies below, which would read from empty vectors.
            return buffer;
    }
    buffer.copyFrom(0, 0, left.data(), numSamples);
    buffer.copyFrom(1, 0, right.data(), numSamples);
    return buffer;
}

// A slow bipolar modulation, as a side-chain envelope times a depth would give.
void fillModulation(juce::AudioBuffer<float>& modulation, int start, int length, double sampleRate)
{
    // Only the first length samples are written, while the phase uses the absolute position start
    // + i, so the 3 Hz sine of amplitude 0.3 runs on across blocks and is the same per sample for
    // 64- and 512-sample blocks.
    for (int channel = 0; channel < modulation.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            modulation.setSample(channel, i,
                                 static_cast<float>(0.3 * std::sin(test::twoPi * 3.0 * (start + i) / sampleRate)));
}

// numSamples is the length of the whole run and blockSize the largest block; the last block may be
// shorter.
struct RunContext
{
    double sampleRate;
    int blockSize;
    int numSamples;
};

// Called per block with (block, modulation, position of the block's first
// sample); returns nothing, processes in place.
using BlockFunction = std::function<void(juce::dsp::AudioBlock<double>&, juce::AudioBuffer<float>&, int firstSample)>;

// Processes audio in place, block after block; the modulation buffer is allocated once at
// blockSize and refilled before each call.
void runBlocks(juce::AudioBuffer<double>& audio, const RunContext& context, const BlockFunction& processBlock)
{
    juce::AudioBuffer<float> modulation(2, context.blockSize);
    juce::dsp::AudioBlock<double> whole(audio);
    for (int start = 0; start < context.numSamples; start += context.blockSize)
    {
        // The last block takes what is left: 14400 samples at 48 kHz in 512-sample blocks are 28
        // full blocks and a final one of 64.
        const auto length = std::min(context.blockSize, context.numSamples - start);
        // An AudioBlock sub-block views the buffer's memory, so whatever the case writes into it
        // is what ends up in audio.
        auto block = whole.getSubBlock(static_cast<size_t>(start), static_cast<size_t>(length));
        fillModulation(modulation, start, length, context.sampleRate);
        processBlock(block, modulation, start);
    }
}

// True for exactly one block per run, the one holding sample share * numSamples, so a parameter
// move is applied once, at the start of that block; at 48 kHz firstMove's sample 5760 lies in the
// 512-sample block starting at 5632 but starts a 64-sample block, so recordings differ by block
// size.
bool crosses(int start, int length, int numSamples, double share)
{
    const auto at = static_cast<int>(share * numSamples);
    return start <= at && at < start + length;
}

// Cuts the modulation to the length of the current audio block, since a short last block leaves
// samples from the block before in the rest of the buffer.
juce::dsp::AudioBlock<float> modulationBlock(juce::AudioBuffer<float>& modulation, size_t length)
{
    return juce::dsp::AudioBlock<float>(modulation).getSubBlock(0, length);
}

// Every case is stereo and prepared for the largest block runBlocks will send.
juce::dsp::ProcessSpec specOf(const RunContext& context)
{
    return {context.sampleRate, static_cast<juce::uint32>(context.blockSize), 2};
}

// A module of the side-chain family at amount 0.6 that drops to 0.25, run
// settled or with per-sample modulation through an open gate.
template<typename Module>
void runSidechainModule(juce::AudioBuffer<double>& audio, const RunContext& context, bool modulated)
{
    Module module;
    // Both side-chain switches follow modulated; the settled run also gets a cleared modulation
    // block on every call.
    module.setSidechainActive(modulated);
    module.setSidechainEnabled(modulated);
    module.setMix(0.6f);
    module.setGlobalMix(1.0f);
    module.prepare(specOf(context));
    module.setEnabled(1.0f);
    // Only modules derived from TriVibrato have an LFO rate scale; if constexpr keeps the call out
    // of the other modules' instantiations, which would not compile with it.
    if constexpr (std::is_base_of_v<TriVibrato, Module>)
        module.setLfoRateScale(1.0);

    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>& modulation, int start)
              {
                  const auto length = static_cast<int>(block.getNumSamples());
                  if (crosses(start, length, context.numSamples, firstMove))
                      module.setMix(0.25f);
                  // The second move exists only for the vibrato family; the others change their
                  // mix once.
                  if constexpr (std::is_base_of_v<TriVibrato, Module>)
                      if (crosses(start, length, context.numSamples, secondMove))
                          module.setLfoRateScale(1.7);
                  // fillModulation refilled the buffer for this block, so the settled run has to
                  // clear it again each time.
                  if (!modulated)
                      modulation.clear();
                  module.process(block, modulationBlock(modulation, block.getNumSamples()));
              });
}

// The Squeal's peak filter alone, with the Squeal's own gain, quality and centre frequency, stands
// in for a module whose noise cannot be recorded.
void runSquealFilter(juce::AudioBuffer<double>& audio, const RunContext& context)
{
    auto filter = std::make_unique<Squeal::PeakFilter>();
    filter->setGain(Squeal::peakGainDb);
    filter->setQuality(Squeal::peakQuality);
    filter->setFrequency(Squeal::baseCentreFrequency);
    filter->prepare(context.sampleRate);
    filter->reset();

    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>&, int start)
              {
                  const auto length = static_cast<int>(block.getNumSamples());
                  // At firstMove the centre moves to the frequency the Squeal gives for speed 0.5.
                  if (crosses(start, length, context.numSamples, firstMove))
                      filter->setFrequency(Squeal::centreFrequencyForSpeed(0.5));
                  // The first channel sample by sample, the second as a run.
                  auto* first = block.getChannelPointer(0);
                  // Channel 0 goes through processSample and channel 1 through the run-based
                  // process, so both paths of the filter are recorded and a change that makes them
                  // part shows in one channel only.
                  for (int i = 0; i < length; ++i)
                      first[i] = filter->processSample(0, first[i]);
                  filter->process(1, block.getChannelPointer(1), length);
              });
}

void runMagnet(juce::AudioBuffer<double>& audio, const RunContext& context)
{
    // Denormals flush to zero for the whole run; that mode changes the lowest bits of the output,
    // so record and compare both run under it.
    const juce::ScopedNoDenormals noDenormals;
    quorin::MagnetProcessor magnet;
    magnet.prepare(specOf(context));
    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>&, int start)
              {
                  const auto position = static_cast<double>(start) / context.numSamples;
                  // The amount is set every block from where the block starts: 1.0 before 40 %,
                  // 0.45 before 70 %, then 0. Unlike crosses(), the step lands on the first block
                  // that starts past the share: at 48 kHz with 512-sample blocks the block at 5632
                  // (0.391) still gets 1.0 and the one at 6144 (0.427) gets 0.45.
                  magnet.setAmount(position < firstMove ? 1.0f : position < secondMove ? 0.45f : 0.0f);
                  magnet.process(block);
              });
}

void runDoubler(juce::AudioBuffer<double>& audio, const RunContext& context)
{
    const juce::ScopedNoDenormals noDenormals;
    quorin::DoublerProcessor doubler;
    doubler.prepare(specOf(context));
    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>&, int start)
              {
                  // On while the block starts before 70 % of the run, then off, so the recording
                  // holds the doubler switching off.
                  doubler.setEnabled(static_cast<double>(start) / context.numSamples < secondMove);
                  doubler.process(block);
              });
}

void runColor(juce::AudioBuffer<double>& audio, const RunContext& context)
{
    Color color;
    color.setMix(1.0);
    color.setColor(0.7);
    // Color is prepared with the rate alone, not the ProcessSpec the other modules take.
    color.prepare(context.sampleRate);
    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>&, int start)
              {
                  // One move, from 0.7 to -0.4, at firstMove.
                  if (crosses(start, static_cast<int>(block.getNumSamples()), context.numSamples, firstMove))
                      color.setColor(-0.4);
                  color.process(block);
              });
}

using test::setParameter;

void runPhaser(juce::AudioBuffer<double>& audio, const RunContext& context, bool modulated)
{
    const juce::ScopedNoDenormals noDenormals;
    // The phaser reads its settings from this parameter state, so every setting, including the
    // moves below, goes through setParameter on state.
    test::TestProcessor processor(test::makePluginParameterLayout());
    auto& state = processor.state;
    setParameter(state, "phaserFreq", 0.3f);
    setParameter(state, "phaserFeedback", 0.5f);
    setParameter(state, "phaserRes", 0.5f);
    setParameter(state, "phaserDepth", 1.0f);
    setParameter(state, "phaserWidth", 0.8f);

    quorin::Phaser<double> phaser(state);
    phaser.prepare(specOf(context));
    phaser.setMix(1.0f);
    phaser.setAmount(0.7f);

    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>& modulation, int start)
              {
                  const auto length = static_cast<int>(block.getNumSamples());
                  if (crosses(start, length, context.numSamples, firstMove))
                  {
                      setParameter(state, "phaserRate", 3.0f);
                      setParameter(state, "phaserFeedback", -0.7f);
                      setParameter(state, "phaserDepth", 0.4f);
                  }
                  if (crosses(start, length, context.numSamples, secondMove))
                  {
                      setParameter(state, "phaserFreq", 0.8f);
                      setParameter(state, "phaserRes", 1.0f);
                  }
                  if (!modulated)
                      modulation.clear();
                  auto modulationView = modulationBlock(modulation, block.getNumSamples());
                  // The modulated flag is passed on alongside the cleared or filled modulation
                  // block.
                  phaser.process(block, modulationView, modulated);
              });
}

void runResonator(juce::AudioBuffer<double>& audio, const RunContext& context, bool modulated)
{
    const juce::ScopedNoDenormals noDenormals;
    ResonatorStage stage;
    stage.prepare(specOf(context));
    // One node frequency per band; the loop below indexes it up to Resonator::numberOfBands, which
    // must not exceed its six entries.
    const std::array<float, 6> frequencies{60.0f, 230.0f, 740.0f, 1900.0f, 5100.0f, 12000.0f};
    for (int band = 0; band < Resonator::numberOfBands; ++band)
    {
        // Resonance rises by 0.15 a band, from 0.2 for band 0 to 0.95 for band 5.
        stage.setResonance(band, 0.2 + 0.15 * band);
        // Gains run -6, -5, -4 dB, then band 3 at -60 dB, then -2 and -1 dB.
        stage.setGain(band, band == 3 ? -60.0f : -6.0f + static_cast<float>(band));
        stage.followNodeFrequency(band, frequencies[static_cast<size_t>(band)]);
    }
    stage.setTargets(0.8f, 1.0f);

    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>& modulation, int start)
              {
                  const auto length = static_cast<int>(block.getNumSamples());
                  if (crosses(start, length, context.numSamples, firstMove))
                  {
                      // At firstMove band 1 also drops to -60 dB and band 2 follows a node at 900
                      // Hz.
                      stage.setGain(1, -60.0f);
                      stage.followNodeFrequency(2, 900.0f);
                      stage.setTargets(0.5f, 1.0f);
                  }
                  if (!modulated)
                      modulation.clear();
                  stage.process(block, modulationBlock(modulation, block.getNumSamples()), modulated);
              });
}

// The whole engine as the processor drives it, with a loud key on the
// side-chain and parameters moved while it runs.
void runEngine(juce::AudioBuffer<double>& audio, const RunContext& context, bool everythingOn, int oversampling)
{
    const juce::ScopedNoDenormals noDenormals;
    test::TestProcessor processor(test::makePluginParameterLayout(), "quorinVornaltParameters");
    auto& state = processor.state;
    // factor is 0 to 3 and the cases are named x1, x2, x4 and x8 after 1 << factor.
    setParameter(state, "oversampling", static_cast<float>(oversampling));

    // engine-everything sets each listed switch, amount and side-chain depth to 1; engine-defaults
    // leaves the layout's defaults untouched.
    if (everythingOn)
    {
        for (const auto* id : {"wow",
                               "shake",
                               "harm",
                               "magnet",
                               "resonator",
                               "phase",
                               "WowBypass",
                               "ShakeBypass",
                               "HarmBypass",
                               "MagnetBypass",
                               "ResonatorBypass",
                               "PhaseBypass",
                               "doubler",
                               "detune",
                               "sidechainDetune",
                               "sidechain",
                               "phaseSC",
                               "resSC",
                               "satSC",
                               "harmSC",
                               "wowSC",
                               "flutterSC",
                               "mix",
                               "saturation",
                               "color"})
            setParameter(state, id, 1.0f);
        // The noise modules cannot be recorded: they stay off.
        setParameter(state, "HissBypass", 0.0f);
        setParameter(state, "SquealBypass", 0.0f);
    }

    quorin::Vornalt engine(state);
    engine.initialize(specOf(context));

    // Refilled every block and cut to the block's length before it is passed on.
    juce::AudioBuffer<float> key(2, context.blockSize);
    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>&, int start)
              {
                  const auto length = static_cast<int>(block.getNumSamples());
                  if (crosses(start, length, context.numSamples, firstMove))
                  {
                      setParameter(state, "mix", 0.7f);
                      setParameter(state, "magnet", 0.5f);
                      setParameter(state, "phaserRate", 2.5f);
                      setParameter(state, "color", -0.5f);
                  }
                  if (crosses(start, length, context.numSamples, secondMove))
                  {
                      setParameter(state, "wow", 0.3f);
                      setParameter(state, "speed", 0.5f);
                      setParameter(state, "filterGain2", 6.0f);
                  }
                  for (int i = 0; i < length; ++i)
                  {
                      // Computed from the absolute sample start + i, so the key is the same
                      // whatever the block size: a gate open for 2400 samples and shut for 2400,
                      // carrying a square of period 64 samples at 0.8; the right channel is half
                      // the left.
                      const auto gate = ((start + i) / 2400) % 2 == 0 ? 0.8f : 0.0f;
                      key.setSample(0, i, gate * (((start + i) % 64) < 32 ? 1.0f : -1.0f));
                      key.setSample(1, i, 0.5f * key.getSample(0, i));
                  }
                  // The side-chain view must match the audio block's length, which is shorter on
                  // the last block.
                  const auto sidechain = juce::dsp::AudioBlock<const float>(key).getSubBlock(0, block.getNumSamples());
                  engine.process(block, sidechain);
              });
}

// The engine on the setting it is compared with the peer tape plug-in on:
// every stage on (the noise modules on fixed sequences), Detune's tape held, the
// side-chain keyed by noise with its depths halfway, the six nodes at +3 dB.
// The tape comes to where it holds in a pre-roll of noise before the run.
void runEngineTapeHeld(juce::AudioBuffer<double>& audio, const RunContext& context)
{
    const juce::ScopedNoDenormals noDenormals;
    test::TestProcessor processor(test::makePluginParameterLayout(), "quorinVornaltParameters");
    auto& state = processor.state;
    for (const auto* id : {"wow",         "shake",        "hiss",       "squeal",          "harm",
                           "magnet",      "resonator",    "phase",      "WowBypass",       "ShakeBypass",
                           "HissBypass",  "SquealBypass", "HarmBypass", "MagnetBypass",    "ResonatorBypass",
                           "PhaseBypass", "doubler",      "detune",     "sidechainDetune", "sidechain",
                           "mix",         "saturation"})
        setParameter(state, id, 1.0f);
    setParameter(state, "color", 0.5f);
    for (const auto* id : {"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC", "hissSC", "squealSC"})
        setParameter(state, id, 0.5f);
    for (int node = 0; node < 6; ++node)
        setParameter(state, "filterGain" + juce::String(node), 3.0f);

    quorin::Vornalt engine(state);
    engine.initialize(specOf(context));
    // A fixed seed puts Hiss and Squeal on repeatable sequences, which is why this case may switch
    // them on.
    engine.seedNoise(7);

    constexpr double preRollSeconds = 4.5;
    // 4.5 s is 216000 samples at 48 kHz.
    const auto preRollSamples = static_cast<int>(preRollSeconds * context.sampleRate);
    // One key noise covers pre-roll and run together, so the key goes on without a jump where the
    // recorded run begins.
    const auto keyNoise = test::makeNoise<float>(preRollSamples + context.numSamples, 21, 0.5);
    juce::AudioBuffer<float> key(2, context.blockSize);
    // Copies the same stretch of key noise into both side-chain channels, starting keyStart
    // samples into keyNoise.
    const auto runOn = [&](juce::dsp::AudioBlock<double>& block, int keyStart)
    {
        const auto length = static_cast<int>(block.getNumSamples());
        for (int channel = 0; channel < 2; ++channel)
            key.copyFrom(channel, 0, keyNoise.data() + keyStart, length);
        const auto sidechain = juce::dsp::AudioBlock<const float>(key).getSubBlock(0, block.getNumSamples());
        engine.process(block, sidechain);
    };

    // The pre-roll audio is its own noise, the same on both channels, processed through a scratch
    // buffer and thrown away; only the state it leaves in the engine carries into the recorded
    // run.
    const auto preRollNoise = test::makeNoise<double>(preRollSamples, 22, 0.5);
    juce::AudioBuffer<double> preRoll(2, context.blockSize);
    for (int start = 0; start < preRollSamples; start += context.blockSize)
    {
        // 216000 samples in 512-sample blocks end on a block of 448; in 64-sample blocks they
        // divide evenly.
        const auto length = std::min(context.blockSize, preRollSamples - start);
        for (int channel = 0; channel < 2; ++channel)
            preRoll.copyFrom(channel, 0, preRollNoise.data() + start, length);
        auto block = juce::dsp::AudioBlock<double>(preRoll).getSubBlock(0, static_cast<size_t>(length));
        runOn(block, start);
    }
    runBlocks(audio, context,
              [&](juce::dsp::AudioBlock<double>& block, juce::AudioBuffer<float>&, int start)
              { runOn(block, preRollSamples + start); });
}

using CaseFunction = std::function<void(juce::AudioBuffer<double>&, const RunContext&)>;

// sampleRates is per case: modules run at 44.1 and 96 kHz, engine cases at 48 kHz only.
struct Case
{
    std::string name;
    CaseFunction run;
    std::vector<double> sampleRates;
};

// The order here is the order of the list command and of every run.
std::vector<Case> makeCases()
{
    const std::vector<double> rates{44100.0, 96000.0};
    std::vector<Case> cases;
    // Each module case is made twice, once settled and once with the "-modulated" suffix.
    for (const bool modulated : {false, true})
    {
        const std::string suffix = modulated ? "-modulated" : "";
        // The lambdas capture modulated and factor by value, so each case keeps its own copy after
        // the loop that made it ends.
        cases.push_back({"wow" + suffix, [=](auto& a, auto& c) { runSidechainModule<Wow>(a, c, modulated); }, rates});
        cases.push_back(
            {"shake" + suffix, [=](auto& a, auto& c) { runSidechainModule<Flutter>(a, c, modulated); }, rates});
        cases.push_back({"harm" + suffix, [=](auto& a, auto& c) { runSidechainModule<Harm>(a, c, modulated); }, rates});
        cases.push_back({"saturation" + suffix,
                         [=](auto& a, auto& c) { runSidechainModule<Saturator<double>>(a, c, modulated); }, rates});
        cases.push_back({"phaser" + suffix, [=](auto& a, auto& c) { runPhaser(a, c, modulated); }, rates});
        cases.push_back({"resonator" + suffix, [=](auto& a, auto& c) { runResonator(a, c, modulated); }, rates});
    }
    // The cases without a settled and modulated form take the function itself.
    cases.push_back({"squeal-filter", runSquealFilter, rates});
    cases.push_back({"magnet", runMagnet, rates});
    cases.push_back({"doubler", runDoubler, rates});
    cases.push_back({"color", runColor, rates});
    for (int factor = 0; factor < 4; ++factor)
    {
        const auto suffix = "-x" + std::to_string(1 << factor);
        cases.push_back(
            {"engine-defaults" + suffix, [=](auto& a, auto& c) { runEngine(a, c, false, factor); }, {48000.0}});
        cases.push_back(
            {"engine-everything" + suffix, [=](auto& a, auto& c) { runEngine(a, c, true, factor); }, {48000.0}});
    }
    cases.push_back({"engine-tape-held", runEngineTapeHeld, {48000.0}});
    return cases;
}

struct Run
{
    std::string name;
    juce::AudioBuffer<double> output;
};

// Every case at each of its rates, for every signal and two block sizes.
template<typename Visit>
void forEachRun(const std::vector<Case>& cases, Visit&& visit)
{
    // Each case runs at each of its rates, two block sizes and four signals: 16 runs for a module
    // case, 8 for an engine case.
    for (const auto& testCase : cases)
        for (const auto rate : testCase.sampleRates)
            for (const auto blockSize : {64, 512})
                for (const auto& [signal, signalName] : signals)
                {
                    // A new context and a fresh input every run; each case function builds its own
                    // processor, so no state passes between runs.
                    const RunContext context{rate, blockSize, static_cast<int>(seconds * rate)};
                    auto audio = makeInput(signal, rate, context.numSamples);
                    testCase.run(audio, context);
                    // The run name, such as wow-sine-44100-64, names the file and is what moduleOf
                    // splits; the output is moved, not copied.
                    visit(Run{testCase.name + "-" + signalName + "-" + std::to_string(static_cast<int>(rate)) + "-" +
                                  std::to_string(blockSize),
                              std::move(audio)});
                }
}

std::string pathOf(const std::string& directory, const std::string& name)
{
    // The file name is the run name with a .f64 suffix.
    return directory + "/" + name + ".f64";
}

// Raw doubles in the machine's byte order, channel after channel, with no header: the shape is
// known only from the run that reads the file back.
bool write(const std::string& path, const juce::AudioBuffer<double>& buffer)
{
    std::ofstream file(path, std::ios::binary);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        file.write(reinterpret_cast<const char*>(buffer.getReadPointer(channel)),
                   static_cast<std::streamsize>(sizeof(double) * static_cast<size_t>(buffer.getNumSamples())));
    // The stream tests false when the file could not be opened or a write failed.
    return static_cast<bool>(file);
}

// Reads exactly as many samples as the current run's buffer holds: a shorter file fails, extra
// bytes in a longer one are ignored.
bool read(const std::string& path, juce::AudioBuffer<double>& buffer)
{
    std::ifstream file(path, std::ios::binary);
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        file.read(reinterpret_cast<char*>(buffer.getWritePointer(channel)),
                  static_cast<std::streamsize>(sizeof(double) * static_cast<size_t>(buffer.getNumSamples())));
    return static_cast<bool>(file);
}

struct Difference
{
    bool identical = true;
    double decibels = -std::numeric_limits<double>::infinity(); // worst error against the output's RMS
};

// recorded and now must have the same shape; read() made recorded from now's shape.
Difference compare(const juce::AudioBuffer<double>& recorded, const juce::AudioBuffer<double>& now)
{
    Difference difference;
    double sumOfSquares = 0.0;
    double worst = 0.0;
    for (int channel = 0; channel < recorded.getNumChannels(); ++channel)
    {
        const auto* a = recorded.getReadPointer(channel);
        const auto* b = now.getReadPointer(channel);
        const auto n = recorded.getNumSamples();
        // Bit identity is kept per channel and goes false for the whole buffer as soon as one
        // channel differs.
        difference.identical = difference.identical && test::isBitIdentical(a, b, n);
        for (int i = 0; i < n; ++i)
        {
            // The RMS is taken from the recording alone, so the reference does not move with the
            // new output.
            sumOfSquares += a[i] * a[i];
            const auto error = std::abs(a[i] - b[i]);
            // A NaN error becomes infinity, and std::max keeps it infinite for the rest of the
            // buffer.
            worst = std::isnan(error) ? std::numeric_limits<double>::infinity() : std::max(worst, error);
        }
    }
    // A silent recording is measured against full scale.
    const auto rms = std::sqrt(sumOfSquares / (recorded.getNumChannels() * recorded.getNumSamples()));
    // A silent recording is measured against 1.0.
    const auto reference = rms > 0.0 ? rms : 1.0;
    if (worst > 0.0)
        difference.decibels = 20.0 * std::log10(worst / reference);
    return difference;
}

// Case names may contain hyphens, such as wow-modulated, so the signal's name is the separator;
// the first signal found wins, and engine-everything-x2-noise-48000-512 gives
// engine-everything-x2.
std::string moduleOf(const std::string& runName)
{
    // The case name is everything before the signal's name.
    for (const auto& [signal, signalName] : signals)
    {
        const auto at = runName.find(std::string("-") + signalName + "-");
        if (at != std::string::npos)
            return runName.substr(0, at);
    }
    return runName;
}

int record(const std::string& directory)
{
    // Runs are written into DIR, which is created first if it is missing.
    juce::File(directory).createDirectory();
    int count = 0;
    bool ok = true;
    forEachRun(makeCases(),
               [&](const Run& run)
               {
                   // write() comes before && ok, so every run is still written after one fails.
                   ok = write(pathOf(directory, run.name), run.output) && ok;
                   ++count;
               });
    std::cout << "recorded " << count << " runs into " << directory << "\n";
    // A failed write exits with 2.
    return ok ? 0 : 2;
}

int compareWith(const std::string& directory, double limitDb)
{
    struct Summary
    {
        int runs = 0;
        int identical = 0;
        double worstDb = -std::numeric_limits<double>::infinity();
    };
    // A std::map keeps the summaries sorted, so the table prints cases in name order.
    std::map<std::string, Summary> summaries;
    bool missing = false;

    forEachRun(makeCases(),
               [&](const Run& run)
               {
                   juce::AudioBuffer<double> recorded(run.output.getNumChannels(), run.output.getNumSamples());
                   if (!read(pathOf(directory, run.name), recorded))
                   {
                       std::cout << "no recording of " << run.name << "\n";
                       missing = true;
                       // A run without a recording counts in no summary but fails the whole
                       // comparison.
                       return;
                   }
                   const auto difference = compare(recorded, run.output);
                   auto& summary = summaries[moduleOf(run.name)];
                   ++summary.runs;
                   summary.identical += difference.identical ? 1 : 0;
                   summary.worstDb = std::max(summary.worstDb, difference.decibels);
                   // Each run past the limit is printed by name, before the table.
                   if (difference.decibels > limitDb)
                       std::cout << "  " << run.name << ": " << difference.decibels << " dB\n";
               });

    // Any missing recording fails the comparison whatever the differences.
    bool withinLimit = !missing;
    std::printf("%-28s %6s %10s %14s\n", "case", "runs", "identical", "worst (dB)");
    for (const auto& [name, summary] : summaries)
    {
        std::printf("%-28s %6d %10d %14.1f\n", name.c_str(), summary.runs, summary.identical, summary.worstDb);
        withinLimit = withinLimit && summary.worstDb <= limitDb;
    }
    std::cout << (withinLimit ? "every case within " : "some case beyond ") << limitDb << " dB\n";
    // 1 when a case exceeds the limit or a recording is missing.
    return withinLimit ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    // JUCE stays initialised for the whole program, across every case run.
    const juce::ScopedJuceInitialiser_GUI juce;
    const std::string command = argc > 1 ? argv[1] : "";

    if (command == "list")
    {
        for (const auto& testCase : makeCases())
            std::cout << testCase.name << "\n";
        return 0;
    }
    if (command == "record" && argc == 3)
        return record(argv[2]);
    if (command == "compare" && (argc == 3 || argc == 4))
        return compareWith(argv[2], argc == 4 ? std::atof(argv[3]) : -120.0);

    // Any other command line exits with 2, as record does on a write failure.
    std::cerr << "usage: vornalt_module_outputs record DIR | compare DIR [limit dB] | list\n";
    return 2;
}
