/*
 * Builds the equaliser panel and applies each change its parameter manager reports to the
 * equaliser view. Members are built in declaration order, so the parameters exist before the view
 * and top bar that take them, and the manager, built last, sends the current selection and solo
 * state at once and queues every listened parameter. Frequency and gain move a dot and redo its
 * curve; quality, type and bypass redo the curve; pull changes redo only the sums. A change to the
 * reference node also updates the offset the top bar shows.
 */
#include "gui/node_graph/NodeGraph.h"

#include "gui/Colours.h"
#include "plugin/PluginProcessor.h"

#include <cmath>

namespace quorin::node_graph
{
// Delegates to the general constructor with the processor's own spectrum source.
NodeGraph::NodeGraph(Template01AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                     HeldGestures& gestures)
    : NodeGraph(processor, state, processor.dataSource, gestures)
{
}

NodeGraph::NodeGraph(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state,
                     QuorinSpectrum::DataSource& spectrumSource, HeldGestures& gestures)
    : mHeldGestures(gestures)
    , mParameters(state)
    , mEqualizer(processor, state, mParameters, mHeldGestures)
    , mTopBar(state, mEqualizer, mParameters, mHeldGestures)
    , mSpectrum(&spectrumSource)
    , mParameterManager(state, mParameters, this)
{
    addAndMakeVisible(mEqualizer);
    addAndMakeVisible(mTopBar);
    // Kept above the spectrum, which is added after it; the equaliser paints no background, so the
    // spectrum still shows through.
    mEqualizer.setAlwaysOnTop(true);
    mSpectrum.setFillColour(colours::GRAPG_FFT_FILL);
    mSpectrum.setStrokeColour(colours::GRAPG_FFT_BORDER);
    addAndMakeVisible(mSpectrum);
    setOpaque(false);
}

NodeGraph::~NodeGraph() = default;

void NodeGraph::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // The top bar gets at most 17 pixels and the graph and spectrum share the rest: 300 × 200
    // gives a top bar of (3, 0, 296, 17) and a graph of (0, 17, 300, 183).
    const auto top = juce::jmin(height, topBarHeight);
    const auto left = juce::jmin(width, 3);

    mTopBar.setBounds(left, 0, juce::jmax(width - left - 1, 0), top);
    mEqualizer.setBounds(0, top, width, height - top);
    mSpectrum.setBounds(0, top, width, height - top);
}

void NodeGraph::selectedFiltersChanged(const juce::var& selection)
{
    const auto* selectionFlags = selection.getArray();
    // A non-array or empty selection leaves every dot as it was.
    if (selectionFlags == nullptr || selectionFlags->isEmpty())
        return;

    const auto solo = static_cast<bool>(mParameters.soloNode.getValue());
    // Only the first numNodes flags count; with a shorter array the remaining dots keep their
    // flags, and a flag that is not a bool counts as unselected.
    const auto count = juce::jmin(selectionFlags->size(), numNodes);

    for (int node = 0; node < count; ++node)
    {
        const auto& flag = selectionFlags->getReference(node);
        const auto selected = flag.isBool() && static_cast<bool>(flag);

        auto& handle = *mEqualizer.mHandles[node];
        handle.mSelected = selected;
        handle.mSolo = solo;
        mEqualizer.repaint();

        // Each selected node overwrites the reference in turn, so the highest selected one ends as
        // the reference, with every offset back at zero.
        if (selected)
        {
            const auto& parameters = mParameters.nodes[static_cast<size_t>(node)];
            mEqualizer.mReferenceNode = node;
            mEqualizer.mReferenceQuality = parameters.quality->get();
            mEqualizer.mReferenceGain = parameters.gain->get();
            mEqualizer.mReferenceFrequency = parameters.frequency->get();
            mEqualizer.mReferencePull = parameters.pull->get();
            mEqualizer.mGainOffset = 0.0f;
            mEqualizer.mQualityOffset = 0.0f;
            mEqualizer.mFrequencyOffset = 0.0f;
            mEqualizer.mPullOffset = 0.0f;
        }
    }
}

void NodeGraph::soloNodeChanged(bool)
{
    // Solo restyles only a single selection; with none or several selected the dots keep their
    // flags until the next selection change.
    if (mParameters.selection.getNumSelected() != 1)
        return;

    auto& handle = *mEqualizer.mHandles[mParameters.selection.getSelectedIndex()];
    handle.mSelected = true;
    handle.mSolo = static_cast<bool>(mParameters.soloNode.getValue());
    mEqualizer.repaint();
}

void NodeGraph::frequencyChanged(int node, float hz)
{
    auto& handle = *mEqualizer.mHandles[node];
    // Keeps the dot's vertical centre and moves only its x.
    const auto centreY = static_cast<int>(handle.getY() + handle.getHeight() * 0.5);
    handle.setCentrePosition(juce::roundToInt(mEqualizer.getXForFrequency(hz)), centreY);

    if (node == mEqualizer.mReferenceNode)
        mEqualizer.mFrequencyOffset = std::log2(hz / mEqualizer.mReferenceFrequency);

    mEqualizer.calcMagsForId(node);
}

void NodeGraph::gainChanged(int node, float db)
{
    auto& handle = *mEqualizer.mHandles[node];
    const auto centreX = static_cast<int>(handle.getX() + handle.getWidth() * 0.5);
    handle.setCentrePosition(centreX, juce::roundToInt(mEqualizer.getYForGain(db)));

    if (node == mEqualizer.mReferenceNode)
        mEqualizer.mGainOffset = db - mEqualizer.mReferenceGain;

    mEqualizer.calcMagsForId(node);
}

void NodeGraph::qualityChanged(int node, float quality)
{
    if (node == mEqualizer.mReferenceNode)
        mEqualizer.mQualityOffset = quality - mEqualizer.mReferenceQuality;

    mEqualizer.calcMagsForId(node);
}

void NodeGraph::filterTypeChanged(int node, float)
{
    mEqualizer.calcMagsForId(node);
}

void NodeGraph::bypassChanged(int node, float bypass)
{
    // The value is truncated, so 0.5 counts as not bypassed and any value of 1 or more as
    // bypassed.
    mEqualizer.mHandles[node]->mBypassed = static_cast<int>(bypass) != 0;
    mEqualizer.calcMagsForId(node);
}

void NodeGraph::nodePullChanged(int node, float pull)
{
    if (node == mEqualizer.mReferenceNode)
        mEqualizer.mPullOffset = pull - mEqualizer.mReferencePull;

    // Pull enters only the summed curves, so the node's own curve stays and only the sums are
    // redone.
    recomputeSums();
}

void NodeGraph::globalPullChanged()
{
    recomputeSums();
}

void NodeGraph::recomputeSums()
{
    // Both sums are cleared first because sumMagArrays adds into them.
    juce::FloatVectorOperations::clear(mEqualizer.mTotalMagnitudes.getRawDataPointer(), mEqualizer.mNumPoints);
    juce::FloatVectorOperations::clear(mEqualizer.mPullMagnitudes.getRawDataPointer(), mEqualizer.mNumPoints);
    mEqualizer.sumMagArrays();
    mEqualizer.repaint();
}
} // namespace quorin::node_graph
