#pragma once

#include "parameters/NodeGraphParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace quorin::node_graph
{
class NodeGraph;

// The only road by which the equaliser panel learns of changes: the 36 node parameters and the
// global pull, the node selection and the solo switch, whoever changes them (the graph, the top
// bar, host automation, a preset, a session restore). Each change becomes a call of one of the
// panel's operations on the message thread.
//
// Parameter callbacks arrive on whatever thread made the change, the host's audio thread included;
// a session restore on a host thread also tells the selection and solo values there. On such a
// thread the manager only raises a flag, an atomic one: nothing is allocated, locked or posted. The
// message thread collects the raised flags: at once (next message loop turn) for changes made on
// it, and on a short timer for changes made elsewhere. What the panel is told is read from the
// parameter after its flag is cleared, never the value a callback carried: that one may be stale
// (another thread can set the parameter between its store and the call, and have its own change
// collected first), and several changes between two collections reach the panel as the latest.
class NodeGraphParameterManager : public juce::Value::Listener,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  private juce::AsyncUpdater,
                                  private juce::Timer
{
public:
    // Period of the collection of changes made off the message thread.
    static constexpr int collectionIntervalMs = 15;

    // Per node: frequency, gain, quality, type, bypass, pull; then the global pull.
    static constexpr int parametersPerNode = 6;
    static constexpr int numListenedParameters = numNodes * parametersPerNode + 1;

    // Message thread. Tells `view` the current selection and solo state at once, and every
    // parameter's current value one message loop turn later. All three must outlive the manager.
    NodeGraphParameterManager(juce::AudioProcessorValueTreeState& state, NodeGraphParameters& parameters,
                              NodeGraph* view);
    ~NodeGraphParameterManager() override;

    // The selection or the solo value changed: on the message thread the panel hears of it at once;
    // on another thread (a session restore re-binding the values) the collection tells it.
    void valueChanged(juce::Value& value) override;

    // Any thread; lock-, allocation- and message-free.
    void parameterChanged(const juce::String& parameterID, float newValue) override;

    // Message thread: hands every change raised so far to the panel now.
    void collectPendingChanges();

private:
    enum class Kind
    {
        frequency,
        gain,
        quality,
        type,
        bypass,
        nodePull,
        globalPull
    };

    struct Listened
    {
        juce::String id;
        int node;
        Kind kind;
    };

    static std::array<Listened, numListenedParameters> makeListenedParameters();

    // Marks the parameter at `index` of mListened as changed, for the next collection.
    void raise(size_t index);
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void dispatch(const Listened& parameter, float value);

    juce::AudioProcessorValueTreeState& mState;
    NodeGraphParameters& mParameters;
    NodeGraph* mView;

    const std::array<Listened, numListenedParameters> mListened;
    // Each listened parameter, null for an id the state does not have.
    std::array<juce::RangedAudioParameter*, numListenedParameters> mParameterObjects{};
    std::array<std::atomic<bool>, numListenedParameters> mPending{};
    std::atomic<bool> mSelectionPending{false};
    std::atomic<bool> mSoloPending{false};
    std::atomic<bool> mAnyPending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NodeGraphParameterManager)
};
} // namespace quorin::node_graph
