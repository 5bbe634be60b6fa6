#pragma once

#include "gui/ComponentMouseStateManager.h"
#include "gui/HeldGestures.h"
#include "gui/node_graph/HorizonHandle.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace quorin::node_graph
{
// The interactive graph of the six-node equaliser: one dot per node at its frequency (logarithmic,
// 20 Hz .. 20 kHz) and gain, the summed response as a line, the pull response as a shaded area,
// and the soloed node's band. Dots are selected by click, Shift-click and lasso, dragged together,
// reset by double-click and their quality changed by the wheel. Every change goes to the host
// parameters; the graph follows the parameters only through the node graph panel, which moves the
// dots, sets their flags and recomputes curves. It paints no background: the spectrum behind shows.
//
// A drag is one change gesture per moved parameter from press to release; a double-click reset holds
// its gestures open for a moment, and a run of wheel steps is one gesture that ends a moment after
// the last step (HeldGestures), so that hosts in Touch automation record them.
class EqualizerComponent : public juce::Component, public juce::LassoSource<HorizonHandle*>, public juce::ChangeListener
{
public:
    static constexpr float wheelTravelPerStep = 0.15f;
    static constexpr float qualityPerWheelStep = 0.1f;
    static constexpr float hoverDistance = 6.0f;
    static constexpr int handleSize = 16;
    // Sample rate of the curves while the processor has not been prepared yet.
    static constexpr double sampleRateBeforePreparation = 48000.0;

    // The parameter state is not used; `parameters` and `gestures` must outlive the component.
    EqualizerComponent(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                       NodeGraphParameters& parameters, HeldGestures& gestures);
    ~EqualizerComponent() override;

    // Recomputes one node's curve and both sums, and repaints.
    void calcMagsForId(int node);

    // Adds the six node curves into the total and the pull sums; clear both first.
    void sumMagArrays();

    // The node of the dot an event comes from, or -1 for the graph's background.
    int getHandleIndex(const juce::MouseEvent& e) const;

    // Position of a gain (dB) on the vertical axis, in this component's pixels; clamped to the range.
    float getYForGain(float decibels) const;
    // Position of a frequency (Hz) on the horizontal axis.
    float getXForFrequency(float hertz) const;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    void findLassoItemsInArea(juce::Array<HorizonHandle*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<HorizonHandle*>& getLassoSelection() override;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

private:
    juce::AudioProcessor& mProcessor;
    // Declared before the dots, which it tracks, so that it outlives them.
    quorin::ComponentMouseStateManager mMouseStateManager;

public:
    // Geometry, axes, curves and dots; the node graph panel reads and updates them.
    juce::Rectangle<float> mGraphArea; // (7, 9, width - 14, height - 19)
    const juce::String mHandleIdProperty{"handleId"};
    int mNumPoints = 0; // one grid point per pixel column of the graph area
    juce::Array<float> mFrequencies;
    juce::Array<float> mTotalMagnitudes;             // dB per grid point
    juce::Array<float> mPullMagnitudes;              // dB per grid point
    juce::Array<juce::Array<float>> mNodeMagnitudes; // per node, dB per grid point; zero when bypassed

    // Horizontal axis: share p of the graph width (0 .. 1) to Hz, and back.
    std::function<float(float)> mProportionToFrequency;
    std::function<float(float)> mFrequencyToProportion;

    juce::OwnedArray<HorizonHandle> mHandles; // index = node

    // The reference node of a multi-selection (the highest selected at the last selection change,
    // -1 for none), its values then, and how far it has moved since: the top bar shows these offsets
    // and shifts the whole selection relative to them. Kept by the node graph panel.
    float mReferenceQuality = 0.0f;
    float mReferenceGain = 0.0f;
    float mReferenceFrequency = 0.0f;
    float mReferencePull = 0.0f;
    int mReferenceNode = -1;
    float mGainOffset = 0.0f; // dB
    float mQualityOffset = 0.0f;
    float mFrequencyOffset = 0.0f; // octaves
    float mPullOffset = 0.0f;

    NodeGraphParameters& mNodeGraphParameters;

private:
    HeldGestures& mGestures;
    float mWheelAccumulator = 0.0f; // wheel travel not yet turned into quality steps
    int mBandLeftX = 0;             // band edges of the first selected node, kept by paint
    int mBandRightX = 0;
    juce::Point<float> mDragOffset; // press position minus the pressed dot's centre
    // The nodes whose frequency and gain gestures the current press opened.
    std::array<bool, numNodes> mGestureOpen{};
    juce::Path mTotalPath;
    juce::Path mPullPath;
    juce::LassoComponent<HorizonHandle*> mLasso;
    juce::SelectedItemSet<HorizonHandle*> mLassoSelection;

private:
    double getCurveSampleRate() const;
    juce::Point<float> getHandleCentre(int node) const;
    float getProportionOfGridPoint(int point) const;
    float getGridPointX(int point) const;
    void beginDragGestures();
    void endDragGestures();
    void dragSelection(int draggedNode, const juce::MouseEvent& e);
    void resetNodeToDefaults(int node);
    void stepQuality(int node, float travel);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqualizerComponent)
};
} // namespace quorin::node_graph
