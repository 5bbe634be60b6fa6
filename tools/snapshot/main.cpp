// Renders the plug-in's window as a user sees it, after a few seconds of audio have gone through,
// and writes it as PNG files into the given folder:
//   vornalt_editor_snapshots <folder>     writes editor.png (design size) and editor@2x.png
// The README shows these files (docs/); scripts/render-editor-snapshots.sh runs this.

#include "common/ToolOutput.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "support/Signals.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A setting worth looking at: a shaped equaliser with one node picked, a few modules at work.
void dialInASound(Template01AudioProcessor& processor)
{
    const std::pair<const char*, float> settings[] = {
        {"filterGain0", 4.5f},  {"filterGain1", -3.0f}, {"filterQual1", 1.6f}, {"filterGain3", 5.0f},
        {"filterGain4", -6.0f}, {"filterGain5", 2.5f},  {"wow", 0.35f},        {"shake", 0.2f},
        {"hiss", 0.15f},        {"harm", 0.4f},         {"magnet", 0.25f},     {"saturation", 0.6f},
        {"color", 0.3f},        {"mix", 0.8f},
    };
    for (const auto& [id, value] : settings)
        if (auto* parameter = processor.apvts.getParameter(id))
            parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Three seconds of quiet pink noise under a low chord (about -20 dBFS), long enough for the spectrum's average to
// settle.
void playAudio(Template01AudioProcessor& processor)
{
    const auto length = static_cast<int>(3.0 * sampleRate);
    auto music = test::makePinkNoise<float>(length, 7, 0.1);
    for (const double frequency : {110.0, 164.8, 220.0, 277.2, 440.0})
    {
        const auto tone = test::makeSine<float>(frequency, sampleRate, length, 0.015);
        for (size_t i = 0; i < music.size(); ++i)
            music[i] += tone[i];
    }

    processor.prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> buffer(processor.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start + blockSize <= length; start += blockSize)
    {
        buffer.clear();
        for (int channel = 0; channel < processor.getMainBusNumInputChannels(); ++channel)
            buffer.copyFrom(channel, 0, music.data() + start, blockSize);
        processor.processBlock(buffer, midi);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const auto folder = quorin::tools::outputFolderFromArguments(argc, argv, "vornalt_editor_snapshots");
    if (!folder)
        return 2;

    juce::ScopedJuceInitialiser_GUI juce;

    Template01AudioProcessor processor;
    dialInASound(processor);
    playAudio(processor);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto* window = dynamic_cast<Template01AudioProcessorEditor*>(editor.get());
    if (window == nullptr)
        return 1;
    window->getEditorComponent().getNodeGraph().getParameters().selection.set(3, true);

    const struct
    {
        const char* name;
        int width, height;
    } outputs[] = {{"editor.png", 525, 547}, {"editor@2x.png", 1050, 1094}};

    const auto& background = window->getEditorComponent().getBackgroundArt();
    for (const auto& output : outputs)
    {
        editor->setSize(output.width, output.height);
        // The panels' timers and posted updates run: the spectrum, the top bar, the cells. At a new
        // size a coarse background stands in at first, until its sharp copy has been made.
        editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
        for (int wait = 0; wait < 100 && !background.isSharp(); ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

        if (!quorin::tools::writePng(editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f), *folder,
                                     output.name))
            return 1;
    }

    editor.reset();
    processor.releaseResources();
    return 0;
}
