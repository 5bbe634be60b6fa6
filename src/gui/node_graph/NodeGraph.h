#pragma once

#include "gui/HeldGestures.h"
#include "gui/node_graph/EqualizerComponent.h"
#include "gui/node_graph/NodeGraphParameterManager.h"
#include "gui/node_graph/QuorinSpectrum.h"
#include "gui/node_graph/TopBar.h"
#include "parameters/NodeGraphParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Template01AudioProcessor;

namespace quorin::node_graph
{
// The equaliser panel of the editor: the top bar above the graph of the six nodes, with the live
// spectrum behind the graph. Its parameter manager tells it, on the message thread, of every change
// of a node parameter, the global pull, the selection or the solo switch, whatever made it; the
// panel then moves the dots, sets their flags, keeps the group offsets and recomputes curves.
class NodeGraph : public juce::Component
{
public:
    static constexpr int topBarHeight = 17;

    // The editor's constructor: the processor, its parameter state and its spectrum source. Every
    // edit goes out inside its parameter's gesture of `gestures`, the editor's, which must outlive
    // the panel.
    NodeGraph(Template01AudioProcessor& processor, juce::AudioProcessorValueTreeState& state, HeldGestures& gestures);
    // `spectrumSource` must outlive the panel.
    NodeGraph(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
              QuorinSpectrum::DataSource& spectrumSource, HeldGestures& gestures);
    ~NodeGraph() override;

    void resized() override;

    // Called by the parameter manager, on the message thread.
    virtual void selectedFiltersChanged(const juce::var& selection);
    virtual void soloNodeChanged(bool solo);
    virtual void frequencyChanged(int node, float hz);
    virtual void gainChanged(int node, float db);
    virtual void qualityChanged(int node, float quality);
    virtual void filterTypeChanged(int node, float type);
    void bypassChanged(int node, float bypass);
    void nodePullChanged(int node, float pull);
    void globalPullChanged();

    NodeGraphParameters& getParameters() noexcept { return mParameters; }
    EqualizerComponent& getEqualizer() noexcept { return mEqualizer; }
    TopBar& getTopBar() noexcept { return mTopBar; }
    QuorinSpectrum& getSpectrum() noexcept { return mSpectrum; }
    NodeGraphParameterManager& getParameterManager() noexcept { return mParameterManager; }
    HeldGestures& getHeldGestures() noexcept { return mHeldGestures; }

private:
    void recomputeSums();

    HeldGestures& mHeldGestures;
    NodeGraphParameters mParameters;
    EqualizerComponent mEqualizer;
    TopBar mTopBar;
    QuorinSpectrum mSpectrum;
    NodeGraphParameterManager mParameterManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NodeGraph)
};
} // namespace quorin::node_graph
