// Renders the equaliser panel as the editor shows it, with three active nodes, the middle one
// soloed, over the live spectrum of pink noise run through the plug-in, and saves it as
// build/snapshots/eq-panel.png for a reviewer. Re-render with
//   build/tests/vornalt_tests --gtest_filter='EqPanelSnapshot*'

#include "gui/node_graph/NodeGraphFixture.h"
#include "plugin/PluginProcessor.h"
#include "support/ParameterValues.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

namespace
{
using namespace quorin::node_graph;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float renderScale = 2.0f;
const juce::Colour editorBackground{0xFF191919};

void set(juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    test::setParameter(state, id, value);
}

// Runs `seconds` of stereo pink noise through the processor, as a host would.
void playPinkNoise(juce::AudioProcessor& processor, double seconds)
{
    const auto noise = test::makePinkNoise<float>(static_cast<int>(seconds * sampleRate), 5, 0.5);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start + blockSize <= noise.size(); start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            buffer.copyFrom(channel, 0, noise.data() + start, blockSize);
        processor.processBlock(buffer, midi);
    }
}

juce::Image render(juce::Component& panel)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(panel.getWidth() * renderScale),
                      juce::roundToInt(panel.getHeight() * renderScale), true);
    juce::Graphics g(image);
    g.fillAll(editorBackground);
    g.addTransform(juce::AffineTransform::scale(renderScale));
    panel.paintEntireComponent(g, true);
    return image;
}
} // namespace

TEST(EqPanelSnapshot, ThreeActiveNodesOneSoloedOverALiveSpectrum)
{
    Template01AudioProcessor processor;
    ASSERT_TRUE(test::setMainAndSidechain(processor, 2, 0));
    processor.prepareToPlay(sampleRate, blockSize);

    auto& state = processor.apvts;
    set(state, "filterType1", lowShelf);
    set(state, "filterFreq1", 120.0f);
    set(state, "filterGain1", 6.0f);
    set(state, "filterFreq2", 800.0f);
    set(state, "filterGain2", -8.0f);
    set(state, "filterQual2", 1.4f);
    set(state, "filterType4", highShelf);
    set(state, "filterFreq4", 6000.0f);
    set(state, "filterGain4", 5.0f);

    quorin::QuorinGeneralLookAndFeel lookAndFeel;
    quorin::HeldGestures gestures;
    NodeGraph panel(processor, state, gestures);
    panel.setLookAndFeel(&lookAndFeel);
    panel.setBounds(0, 0, 525, 230);

    // The user selects node 2 and switches SOLO on.
    panel.getParameters().selection.set(2, true);
    test::deliverPendingMessages(10);
    panel.getTopBar().updateGUI();
    panel.getTopBar().getSoloButton().triggerClick();
    test::deliverPendingMessages(10);
    ASSERT_TRUE(static_cast<bool>(panel.getParameters().soloNode.getValue()));

    playPinkNoise(processor, 3.0);
    test::deliverPendingMessages(10);
    panel.getTopBar().updateGUI();

    const auto image = render(panel);
    const auto file = test::saveSnapshot(image, "eq-panel");
    EXPECT_TRUE(file.existsAsFile()) << file.getFullPathName();

    // The soloed node's dot in the solo colours, the others in their own.
    const auto dotAt = [&](int node)
    {
        const auto centre =
            panel.getEqualizer().mHandles[node]->getBoundsInParent().getCentre() + panel.getEqualizer().getPosition();
        return image.getPixelAt(juce::roundToInt(centre.x * renderScale), juce::roundToInt(centre.y * renderScale));
    };
    EXPECT_TRUE(test::isColour(dotAt(2), quorin::colours::GRAPH_DOT_SOLO));
    EXPECT_TRUE(test::isColour(dotAt(4), quorin::colours::mNodeColours[4][0]));

    // The spectrum shows the soloed band loudest: its fill reaches higher there than at 10 kHz.
    auto& spectrum = panel.getSpectrum();
    const auto topOfSpectrumAt = [&](float hertz)
    {
        const auto x = juce::roundToInt(panel.getEqualizer().getXForFrequency(hertz) * renderScale);
        for (int y = juce::roundToInt(spectrum.getY() * renderScale); y < image.getHeight(); ++y)
            if (test::coloursMatch(image.getPixelAt(x, y), image.getPixelAt(x, image.getHeight() - 1), 8))
                return y;
        return image.getHeight();
    };
    EXPECT_LT(topOfSpectrumAt(800.0f) + 20, topOfSpectrumAt(10000.0f));

    panel.setLookAndFeel(nullptr);
}
