// Cost of painting the plug-in's window, on the message thread, into a software
// image as a window's peer would: the whole window at the design size (1x) and
// at twice it (2x), and the area that the equaliser view's spectrum repaints
// every 20 ms (everything under and over the spectrum: the art behind, the
// curve, the graph and its dots in front). Audio has gone through before, so
// the spectrum draws a live frame; each repaint of the spectrum gets a new
// block of audio first, as it would while the host plays (not timed).
// The benchmarks' times are per paint, in milliseconds.

#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Pink noise under a low chord, about -20 dBFS: a spectrum with some shape.
class Music
{
public:
    Music(int numSamples, int numChannels)
        : samples(test::makePinkNoise<float>(numSamples, 7, 0.1))
        , buffer(numChannels, blockSize)
    {
        for (const double frequency : {110.0, 220.0, 440.0})
        {
            const auto tone = test::makeSine<float>(frequency, sampleRate, numSamples, 0.015);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] += tone[i];
        }
    }

    // Plays the next block through the processor, from the start again at the end.
    void playBlock(Template01AudioProcessor& processor)
    {
        if (position + blockSize > static_cast<int>(samples.size()))
            position = 0;
        buffer.clear();
        for (int channel = 0; channel < processor.getMainBusNumInputChannels(); ++channel)
            buffer.copyFrom(channel, 0, samples.data() + position, blockSize);
        processor.processBlock(buffer, midi);
        position += blockSize;
    }

private:
    std::vector<float> samples;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int position = 0;
};

// A prepared processor that has played a second of audio, and its window at
// `scale` times the design size with every posted update delivered.
struct PaintFixture
{
    explicit PaintFixture(int scale)
    {
        processor.prepareToPlay(sampleRate, blockSize);
        for (int block = 0; block < static_cast<int>(sampleRate) / blockSize; ++block)
            music.playBlock(processor);

        editor.reset(processor.createEditor());
        editor->setSize(Template01AudioProcessorEditor::designWidth * scale,
                        Template01AudioProcessorEditor::designHeight * scale);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

        image =
            juce::Image(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
    }

    ~PaintFixture()
    {
        editor.reset();
        processor.releaseResources();
    }

    // Paints the window within `area` (window coordinates), as its peer does
    // for a repaint of that area.
    void paint(juce::Rectangle<int> area)
    {
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        editor->paintEntireComponent(g, true);
    }

    juce::Rectangle<int> spectrumArea()
    {
        auto& window = dynamic_cast<Template01AudioProcessorEditor&>(*editor);
        auto& spectrum = window.getEditorComponent().getNodeGraph().getSpectrum();
        return editor->getLocalArea(&spectrum, spectrum.getLocalBounds());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    Template01AudioProcessor processor;
    Music music{static_cast<int>(2.0 * sampleRate), processor.getTotalNumInputChannels()};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image image;
};

void BM_EditorPaintWhole(benchmark::State& state)
{
    PaintFixture fixture(static_cast<int>(state.range(0)));
    const auto whole = fixture.editor->getLocalBounds();
    fixture.paint(whole); // the first paint makes the art at this size

    for (auto _ : state)
        fixture.paint(whole);
}
BENCHMARK(BM_EditorPaintWhole)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EditorPaintSpectrum(benchmark::State& state)
{
    PaintFixture fixture(static_cast<int>(state.range(0)));
    const auto area = fixture.spectrumArea();
    fixture.paint(fixture.editor->getLocalBounds());

    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.music.playBlock(fixture.processor);
        state.ResumeTiming();
        fixture.paint(area);
    }
}
BENCHMARK(BM_EditorPaintSpectrum)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
