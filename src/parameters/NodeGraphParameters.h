#pragma once

#include "parameters/NodeGraphDescriptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace quorin::node_graph
{
// One node's host parameters; not owned. Null only when the state lacks the parameter.
struct NodeAudioParameters
{
    juce::AudioParameterFloat* frequency = nullptr;
    juce::AudioParameterFloat* quality = nullptr;
    juce::AudioParameterFloat* gain = nullptr;
    juce::AudioParameterChoice* type = nullptr;
    juce::AudioParameterFloat* pull = nullptr;
    juce::AudioParameterBool* bypass = nullptr;
};

// One node's current values.
struct NodeParameters
{
    float frequency = 0.0f; // Hz
    float quality = 0.0f;
    float gain = 0.0f; // dB
    int type = 0;      // an sFilterTypesEnum value
    bool bypass = false;
};

// The per-node selection flags, bound to the "selectedFilters" property: an array with one entry per
// node, true when the node is selected. A missing property, a value that is not an array, or an
// entry that is not a bool counts as not selected. Every change is written as a new array through
// the bound value, so every value bound to the same property hears it. Message thread only.
class NodeSelection
{
public:
    void set(int node, bool selected);
    bool isSelected(int node) const;
    void reset();
    int getNumSelected() const;

    // The lowest selected node, or -1 when none is.
    int getSelectedIndex() const;

    // The bound value, for listeners and for re-binding.
    juce::Value& getValueObject() noexcept { return value; }

private:
    // A copy of the current flags; empty when the property holds no array.
    juce::Array<juce::var> getFlags() const;

    juce::Value value;
};

// The runtime handle on the six equaliser nodes: parameter pointers looked up once, each node's
// values as one record, and the solo switch and node selection of the "NonAudioParameters" child.
// The audio thread reads the solo switch and the selection only through two atomic snapshots, kept
// current by value listeners on the message thread and at once when the host replaces the state.
class NodeGraphParameters : public juce::ValueTree::Listener, public juce::Value::Listener
{
public:
    // Message thread. `state` must outlive this object.
    explicit NodeGraphParameters(juce::AudioProcessorValueTreeState& state);
    ~NodeGraphParameters() override;

    // Any thread: loads the parameters' current values. node is 0 to 5.
    NodeParameters getNodeParameters(int node) const noexcept;

    // The nodes' gain range in dB.
    juce::Range<float> getDbRange() const;

    // Any thread, lock- and allocation-free.
    bool getSoloNodeSnapshot() const noexcept { return soloNodeSnapshot.load(std::memory_order_acquire); }
    int getSelectedIndexSnapshot() const noexcept { return selectedIndexSnapshot.load(std::memory_order_acquire); }

    // (Re)binds the solo switch and the selection to a "NonAudioParameters" child.
    void linkValues(juce::ValueTree& tree);

    // Runs on the thread that replaced the state tree.
    void valueTreeRedirected(juce::ValueTree& redirectedTree) override;

    void valueChanged(juce::Value& changedValue) override;
    void updateAudioSnapshot();

    NodeSelection selection;
    std::vector<NodeAudioParameters> nodes; // index = node number; fixed after construction
    juce::AudioParameterFloat* globalPull = nullptr;
    juce::Value soloNode; // the view turns solo on and off by setting this to a bool

private:
    juce::AudioProcessorValueTreeState* apvts;
    juce::ValueTree nonAudioTree; // the child the two values are bound to
    std::atomic<bool> soloNodeSnapshot{false};
    std::atomic<int> selectedIndexSnapshot{-1};

    JUCE_DECLARE_NON_COPYABLE(NodeGraphParameters)
};
} // namespace quorin::node_graph
