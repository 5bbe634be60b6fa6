#pragma once

// The processor behind the VST3 wrapper's block splitter, in this process, for tests that need the
// processor's own objects beside the splitter (its preset bar, threads of their own) where the built
// VST3 cannot give them. What JUCE's VST3 wrapper does with each piece the splitter hands it is done
// as the wrapper does it: the last point of each of the piece's queues sets its parameter (the
// host's Bypass, which the wrapper adds, among them), then the processor runs the piece, bypassed
// or not. A host's block comes as a VST 3 host hands it over: stereo main buses, a silent stereo
// side-chain, and the block's points.

#include "plugin/PluginProcessor.h"
#include "plugin/wrapper/Vst3BlockSplitter.h"
#include "support/ProcessorDriver.h"
#include "vst3/FakeHostChanges.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

namespace test
{
class SplitBlockHost
{
public:
    // The host's id of a processor parameter is its index; the Bypass has one past them all.
    static constexpr Steinberg::Vst::ParamID bypassId = 0x62797073;

    struct Point
    {
        Steinberg::Vst::ParamID id;
        Steinberg::int32 offset;
        double value;
    };

    // Prepares `processor` for blocks of up to `maxBlockSize` samples at `sampleRate`, as the
    // wrapper prepares it.
    SplitBlockHost(Template01AudioProcessor& hosted, double sampleRate, int maxBlockSize)
        : processor(hosted)
        , mainChannels(2, std::vector<float>(static_cast<size_t>(maxBlockSize)))
        , sideChannels(2, std::vector<float>(static_cast<size_t>(maxBlockSize)))
    {
        setMainAndSidechain(processor, 2, 2);
        processor.setRateAndBufferSizeDetails(sampleRate, maxBlockSize);
        processor.prepareToPlay(sampleRate, maxBlockSize);
        // The processor's parameters go by their indices, then the wrapper's Bypass, as the wrapper publishes them.
        juce::Array<Steinberg::Vst::ParamID> hostIds;
        for (int index = 0; index < processor.getParameters().size(); ++index)
            hostIds.add(static_cast<Steinberg::Vst::ParamID>(index));
        hostIds.add(bypassId);
        splitter.prepare(maxBlockSize, processor, hostIds, bypassId);
    }

    // The host's id of the parameter with `parameterId`.
    Steinberg::Vst::ParamID idOf(const char* parameterId) const
    {
        return static_cast<Steinberg::Vst::ParamID>(processor.apvts.getParameter(parameterId)->getParameterIndex());
    }

    // One host block of `numSamples` samples of a 220 Hz sine, with `points`, one queue each.
    bool process(int numSamples, const std::vector<Point>& points)
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            const auto value = 0.25f * static_cast<float>(std::sin(0.0288 * static_cast<double>(position)));
            mainChannels[0][static_cast<size_t>(i)] = mainChannels[1][static_cast<size_t>(i)] = value;
        }
        std::vector<HostQueue> queues;
        for (const auto& point : points)
            queues.emplace_back(point.id, std::vector<HostPoint>{{point.offset, point.value}});
        HostChanges changes(std::move(queues));

        float* main[]{mainChannels[0].data(), mainChannels[1].data()};
        float* side[]{sideChannels[0].data(), sideChannels[1].data()};
        Steinberg::Vst::AudioBusBuffers inputs[2]{};
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = main;
        inputs[1].numChannels = 2;
        inputs[1].channelBuffers32 = side;
        Steinberg::Vst::AudioBusBuffers outputs[1]{};
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = main;

        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
        data.inputParameterChanges = &changes;
        return splitter.process(data, [this](Steinberg::Vst::ProcessData& piece) { return processPiece(piece); }) ==
               Steinberg::kResultTrue;
    }

    bool bypassed() const { return bypass.load() >= 0.5; }

    // Runs on the block's thread as each piece reaches the wrapper, with the piece's changes,
    // before they are taken.
    std::function<void(Steinberg::Vst::IParameterChanges&)> onPiece;

private:
    Steinberg::tresult processPiece(Steinberg::Vst::ProcessData& piece)
    {
        if (onPiece)
            onPiece(*piece.inputParameterChanges);
        auto& changes = *piece.inputParameterChanges;
        for (Steinberg::int32 index = 0; index < changes.getParameterCount(); ++index)
        {
            auto& queue = *changes.getParameterData(index);
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue value = 0.0;
            if (queue.getPoint(queue.getPointCount() - 1, offset, value) != Steinberg::kResultTrue)
                continue;
            auto* parameter = processor.getParameters()[static_cast<int>(queue.getParameterId())];
            if (queue.getParameterId() == bypassId)
                bypass.store(value);
            else if (parameter != nullptr && parameter->getValue() != static_cast<float>(value))
                parameter->setValueNotifyingHost(static_cast<float>(value));
        }

        float* channels[]{piece.outputs[0].channelBuffers32[0], piece.outputs[0].channelBuffers32[1],
                          piece.inputs[1].channelBuffers32[0], piece.inputs[1].channelBuffers32[1]};
        juce::AudioBuffer<float> buffer(channels, 4, piece.numSamples);
        if (bypassed())
            processor.processBlockBypassed(buffer, midi);
        else
            processor.processBlock(buffer, midi);
        return Steinberg::kResultTrue;
    }

    Template01AudioProcessor& processor;
    quorin::wrapper::Vst3BlockSplitter splitter;
    std::vector<std::vector<float>> mainChannels, sideChannels;
    long long position = 0;
    juce::MidiBuffer midi;
    std::atomic<double> bypass{0.0};
};
} // namespace test
