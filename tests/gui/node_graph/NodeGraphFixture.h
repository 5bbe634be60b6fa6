#pragma once

// An equaliser panel on the plug-in's parameter set, driven headless as a user and a host would.

#include "gui/LookAndFeelDefinitions.h"
#include "gui/node_graph/NodeGraph.h"
#include "support/ComponentImages.h"
#include "support/HostRecorder.h"
#include "support/ManualGestureClock.h"
#include "support/MouseGestures.h"
#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <array>

namespace test
{
// A spectrum source that has published nothing: every bin at the floor.
class SilentSpectrum : public QuorinSpectrum::DataSource
{
public:
    int getFFTSize(int) override { return 1024; }
    int getSamplerate(int) override { return 48000; }
    float getMagnitudeInDecibel(int, int) override { return -96.0f; }
};

class NodeGraphFixture : public ::testing::Test
{
protected:
    static constexpr int panelWidth = 525;
    static constexpr int panelHeight = 230;

    NodeGraphFixture()
    {
        panel.setLookAndFeel(&lookAndFeel);
        panel.setBounds(0, 0, panelWidth, panelHeight);
        settle();
    }

    ~NodeGraphFixture() override { panel.setLookAndFeel(nullptr); }

    // Delivers what is posted to the message thread: value notifications and parameter updates.
    static void settle() { deliverPendingMessages(10); }

    quorin::node_graph::EqualizerComponent& graph() { return panel.getEqualizer(); }
    quorin::node_graph::TopBar& topBar() { return panel.getTopBar(); }
    quorin::node_graph::NodeGraphParameters& nodes() { return panel.getParameters(); }
    quorin::node_graph::HorizonHandle& dot(int node) { return *graph().mHandles[node]; }

    // The centre of a dot in the graph's coordinates.
    juce::Point<int> centreOf(int node) { return dot(node).getBounds().getCentre(); }

    juce::RangedAudioParameter& parameter(const juce::String& id) { return *processor.state.getParameter(id); }

    float valueOf(const juce::String& id)
    {
        auto& p = parameter(id);
        return p.convertFrom0to1(p.getValue());
    }

    // As the host sets a parameter: normalised, outside any gesture.
    void hostSets(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    void select(std::initializer_list<int> selected)
    {
        nodes().selection.reset();
        for (const auto node : selected)
            nodes().selection.set(node, true);
        settle();
    }

    // What the bar shows after its next tick.
    void tick()
    {
        settle();
        topBar().updateGUI();
    }

    void selectAndTick(std::initializer_list<int> selected)
    {
        select(selected);
        tick();
    }

    // Opens the label's editor, types `text` and confirms it with Return.
    void typeInto(quorin::node_graph::SmartLabel& label, const juce::String& text)
    {
        label.showEditor();
        ASSERT_NE(label.getCurrentTextEditor(), nullptr);
        label.getCurrentTextEditor()->setText(text, false);
        confirm(label);
    }

    void confirm(quorin::node_graph::SmartLabel& label)
    {
        label.getCurrentTextEditor()->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        tick();
    }

    bool isSelected(int node) { return nodes().selection.isSelected(node); }
    bool solo() { return static_cast<bool>(nodes().soloNode.getValue()); }

    // An event on dot `node` at a point given in the graph's coordinates, as JUCE would deliver it.
    juce::MouseEvent eventOnDot(int node, juce::Point<float> inGraph, MouseEventOptions options = {})
    {
        return makeMouseEvent(dot(node), inGraph - dot(node).getPosition().toFloat(), options);
    }

    void pressDot(int node, int extraFlags = 0)
    {
        const auto at = centreOf(node).toFloat();
        dot(node).mouseDown(eventOnDot(node, at, {leftButtonHeld(extraFlags), 1, false, at}));
    }

    void releaseDot(int node) { dot(node).mouseUp(eventOnDot(node, centreOf(node).toFloat())); }

    void clickDot(int node, int extraFlags = 0)
    {
        pressDot(node, extraFlags);
        releaseDot(node);
        settle();
    }

    // Presses dot `node` at its centre, drags it through `targets` (graph coordinates; the dots
    // follow the parameters between drag events, as they do on screen) and releases it.
    void dragDot(int node, std::initializer_list<juce::Point<float>> targets)
    {
        pressDot(node);
        settle();
        for (const auto& target : targets)
        {
            dot(node).mouseDrag(eventOnDot(node, target, {leftButtonHeld(), 1, true}));
            settle();
        }
        releaseDot(node);
        settle();
    }

    void clickBackground(juce::Point<float> at)
    {
        dragMouse(graph(), at, {});
        settle();
    }

    void lasso(juce::Point<float> from, juce::Point<float> to, int extraFlags = 0)
    {
        dragMouse(graph(), from, {to}, extraFlags);
        settle();
    }

    void wheelOnDot(int node, float deltaY)
    {
        dot(node).mouseWheelMove(eventOnDot(node, centreOf(node).toFloat()), wheelTurn(deltaY));
        settle();
    }

    void doubleClickDot(int node)
    {
        const auto at = centreOf(node).toFloat();
        dot(node).mouseDoubleClick(eventOnDot(node, at, {{}, 2, false, at}));
        settle();
    }

    TestProcessor processor{makePluginParameterLayout()};
    SilentSpectrum spectrumSource;
    quorin::QuorinGeneralLookAndFeel lookAndFeel;
    // The holds of one-shot edits run on this clock, which stands still until a test moves it.
    ManualGestureClock clock;
    quorin::HeldGestures gestures{clock};
    quorin::node_graph::NodeGraph panel{processor, processor.state, spectrumSource, gestures};
};
} // namespace test
