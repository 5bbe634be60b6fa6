#include "gui/node_graph/NodeGraphParameterManager.h"

#include "gui/node_graph/NodeGraph.h"

namespace quorin::node_graph
{
std::array<NodeGraphParameterManager::Listened, NodeGraphParameterManager::numListenedParameters>
NodeGraphParameterManager::makeListenedParameters()
{
    std::array<Listened, numListenedParameters> listened;
    size_t index = 0;

    for (int node = 0; node < numNodes; ++node)
    {
        const auto& descriptor = nodeGraphDescriptor.nodes[static_cast<size_t>(node)];
        listened[index++] = {descriptor.frequency.id, node, Kind::frequency};
        listened[index++] = {descriptor.gain.id, node, Kind::gain};
        listened[index++] = {descriptor.quality.id, node, Kind::quality};
        listened[index++] = {descriptor.type.id, node, Kind::type};
        listened[index++] = {descriptor.bypass.id, node, Kind::bypass};
        listened[index++] = {descriptor.pull.id, node, Kind::nodePull};
    }

    listened[index] = {NodeGraphDescriptor::pull.id, -1, Kind::globalPull};
    return listened;
}

NodeGraphParameterManager::NodeGraphParameterManager(juce::AudioProcessorValueTreeState& state,
                                                     NodeGraphParameters& parameters, NodeGraph* view)
    : mState(state)
    , mParameters(parameters)
    , mView(view)
    , mListened(makeListenedParameters())
{
    jassert(mView != nullptr);

    mParameters.selection.getValueObject().addListener(this);
    mParameters.soloNode.addListener(this);

    mView->selectedFiltersChanged(mParameters.selection.getValueObject().getValue());
    mView->soloNodeChanged(static_cast<bool>(mParameters.soloNode.getValue()));

    for (size_t index = 0; index < mListened.size(); ++index)
    {
        const auto& id = mListened[index].id;
        mParameterObjects[index] = mState.getParameter(id);
        mState.addParameterListener(id, this);
        raise(index);
    }

    startTimer(collectionIntervalMs);
}

NodeGraphParameterManager::~NodeGraphParameterManager()
{
    // Once removed, no thread calls parameterChanged again: JUCE holds its listener lock while it
    // calls, so a call that has begun ends before the removal returns.
    for (const auto& parameter : mListened)
        mState.removeParameterListener(parameter.id, this);

    stopTimer();
    cancelPendingUpdate();
    mParameters.selection.getValueObject().removeListener(this);
    mParameters.soloNode.removeListener(this);
}

void NodeGraphParameterManager::valueChanged(juce::Value& value)
{
    const auto isSelection = value.refersToSameSourceAs(mParameters.selection.getValueObject());
    const auto isSolo = !isSelection && value.refersToSameSourceAs(mParameters.soloNode);

    // JUCE delivers value changes on the message thread, except when a session restore on a host
    // thread re-binds the values to the new state: then they are told at once, on that thread.
    if (!juce::MessageManager::existsAndIsCurrentThread())
    {
        if (isSelection)
            mSelectionPending.store(true, std::memory_order_release);
        if (isSolo)
            mSoloPending.store(true, std::memory_order_release);
        mAnyPending.store(true, std::memory_order_release);
        return;
    }

    if (isSelection)
        mView->selectedFiltersChanged(value.getValue());
    else if (isSolo)
        mView->soloNodeChanged(static_cast<bool>(value.getValue()));
}

void NodeGraphParameterManager::parameterChanged(const juce::String& parameterID, float)
{
    // The value handed in is not kept: it may be stale already (see collectPendingChanges).
    for (size_t index = 0; index < mListened.size(); ++index)
    {
        if (mListened[index].id == parameterID)
        {
            raise(index);
            return;
        }
    }
}

void NodeGraphParameterManager::raise(size_t index)
{
    mPending[index].store(true, std::memory_order_release);
    mAnyPending.store(true, std::memory_order_release);

    // Off the message thread the timer collects it: posting from there could allocate and lock.
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void NodeGraphParameterManager::collectPendingChanges()
{
    if (!mAnyPending.exchange(false, std::memory_order_acq_rel))
        return;

    if (mSelectionPending.exchange(false, std::memory_order_acq_rel))
        mView->selectedFiltersChanged(mParameters.selection.getValueObject().getValue());
    if (mSoloPending.exchange(false, std::memory_order_acq_rel))
        mView->soloNodeChanged(static_cast<bool>(mParameters.soloNode.getValue()));

    // Read from the parameter itself after the flag is cleared (the parameter state's copy of the
    // value is written by each notifying thread in turn and may be stale too): a change that lands
    // meanwhile raises the flag again and is told at the next collection, so the last value of all
    // is the one the panel keeps.
    for (size_t index = 0; index < mListened.size(); ++index)
    {
        if (!mPending[index].exchange(false, std::memory_order_acq_rel) || mParameterObjects[index] == nullptr)
            continue;
        const auto& parameter = *mParameterObjects[index];
        dispatch(mListened[index], parameter.convertFrom0to1(parameter.getValue()));
    }
}

void NodeGraphParameterManager::handleAsyncUpdate()
{
    collectPendingChanges();
}

void NodeGraphParameterManager::timerCallback()
{
    collectPendingChanges();
}

void NodeGraphParameterManager::dispatch(const Listened& parameter, float value)
{
    switch (parameter.kind)
    {
        case Kind::frequency:
            mView->frequencyChanged(parameter.node, value);
            break;
        case Kind::gain:
            mView->gainChanged(parameter.node, value);
            break;
        case Kind::quality:
            mView->qualityChanged(parameter.node, value);
            break;
        case Kind::type:
            mView->filterTypeChanged(parameter.node, value);
            break;
        case Kind::bypass:
            mView->bypassChanged(parameter.node, value);
            break;
        case Kind::nodePull:
            mView->nodePullChanged(parameter.node, value);
            break;
        case Kind::globalPull:
            mView->globalPullChanged();
            break;
    }
}
} // namespace quorin::node_graph
