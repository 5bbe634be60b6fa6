#pragma once

// The two equaliser banks as the engine runs them, on the plug-in's parameter
// state, with a tape of our own between them: bank A records what it does,
// the tape reads its output back at any delay the test names per sample, the
// origins of what it reads going along, and bank B follows them.

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqBankB.h"
#include "dsp/eq/HeardRuns.h"
#include "dsp/origins/SampleOrigins.h"

#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <cmath>
#include <functional>
#include <vector>

namespace eq_test
{
using namespace quorin::node_graph;

class EqBanksInSeries
{
public:
    EqBanksInSeries(double sampleRate, int blockSize)
        : rate(sampleRate)
        , block(blockSize)
    {
        const juce::dsp::ProcessSpec spec{sampleRate, static_cast<juce::uint32>(blockSize), 2};
        bankA.prepare(spec);
        bankB.prepare(spec);
        history.prepare();
        originsBuffer.prepare(static_cast<std::size_t>(blockSize));
        runs.prepare(static_cast<std::size_t>(blockSize), sampleRate);
    }

    void set(const juce::String& id, float value) { test::setParameter(processor.state, id, value); }

    void setNode(int node, sFilterTypesEnum type, float frequency, float quality, float gainDb)
    {
        const auto index = juce::String(node);
        set("filterType" + index, static_cast<float>(type));
        set("filterFreq" + index, frequency);
        set("filterQual" + index, quality);
        set("filterGain" + index, gainDb);
    }

    // Bank A over a block in place, its course kept.
    void runA(juce::dsp::AudioBlock<double> audio)
    {
        BankACourse course;
        const auto changed = processEqBankA(nodesA, bankA, audio, course);
        if (history.size() == 0 || changed)
            history.record(recorded, course);
        recorded += static_cast<std::int64_t>(audio.getNumSamples());
    }

    // Bank B over a block in place, whose samples came from the input
    // samples `origin(i)` (i counted from the block's start).
    template<typename Origin>
    void runB(juce::dsp::AudioBlock<double> audio, Origin&& origin)
    {
        const auto length = audio.getNumSamples();
        originsBuffer.startBlock(0, length);
        auto& origins = originsBuffer.block();
        for (std::size_t i = 0; i < length; ++i)
            for (std::size_t channel = 0; channel < 2; ++channel)
                origins.set(channel, i, origin(i));
        runs.split(origins.earliest(0), origins.latest(0), length, history);
        bankB.beginBlock(nodesB, history);
        // Nothing between a tape and the bank: it hears the reads as they are made.
        bankB.process(audio, 0, audio.getNumChannels(), runs, history, runs.times());
        bankB.endBlock(nodesB, audio);
    }

    // Bank B over a block that came straight from bank A, one sample after the other.
    void runB(juce::dsp::AudioBlock<double> audio)
    {
        const auto first = static_cast<double>(followed);
        runB(audio, [first](std::size_t i) { return first + static_cast<double>(i); });
        followed += static_cast<std::int64_t>(audio.getNumSamples());
    }

    // Bank B over `length` samples read from bank A's output `tape` at the
    // input samples `readAt(i)` (interpolated), into `out`.
    void runB(const std::vector<double>& tape, const std::function<double(std::size_t)>& readAt,
              std::vector<double>& out, std::size_t start, std::size_t length)
    {
        juce::AudioBuffer<double> buffer(1, static_cast<int>(length));
        for (std::size_t i = 0; i < length; ++i)
            buffer.setSample(0, static_cast<int>(i), readTape(tape, readAt(start + i)));
        runB(juce::dsp::AudioBlock<double>(buffer), [&](std::size_t i) { return readAt(start + i); });
        for (std::size_t i = 0; i < length; ++i)
            out[start + i] = buffer.getSample(0, static_cast<int>(i));
    }

    // Both banks over `input` in blocks, bank B reading bank A's output at `readAt`.
    std::vector<double> run(const std::vector<double>& input, const std::function<double(std::size_t)>& readAt,
                            const std::function<void(std::size_t)>& beforeBlock = {})
    {
        auto tape = input;
        std::vector<double> out(input.size(), 0.0);
        for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block))
        {
            const auto length = std::min(static_cast<std::size_t>(block), input.size() - start);
            if (beforeBlock)
                beforeBlock(start);
            double* channels[] = {tape.data() + start};
            runA(juce::dsp::AudioBlock<double>(channels, 1, length));
            runB(tape, readAt, out, start, length);
        }
        return out;
    }

    // A tape read of `samples` at a fractional index, silence outside.
    static double readTape(const std::vector<double>& samples, double at)
    {
        if (!(at >= 0.0) || at > static_cast<double>(samples.size() - 1))
            return 0.0;
        const auto whole = static_cast<std::size_t>(at);
        const auto fraction = at - static_cast<double>(whole);
        const auto next = std::min(whole + 1, samples.size() - 1);
        return samples[whole] + fraction * (samples[next] - samples[whole]);
    }

    double rate;
    int block;
    test::TestProcessor processor{test::makePluginParameterLayout()};
    NodeGraphParameters nodesA{processor.state};
    NodeGraphParameters nodesB{processor.state};
    EqBankA bankA;
    EqBankB bankB;
    BankAHistory history;
    quorin::SampleOriginsBuffer originsBuffer;
    HeardRuns runs;
    std::int64_t recorded = 0;
    std::int64_t followed = 0;
};
} // namespace eq_test
