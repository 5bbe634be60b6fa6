/*
 * Draws an equalizer over 20 Hz to 20 kHz on a logarithmic axis, with one draggable handle per
 * node. resized makes one grid point per pixel column of the graph area, stores each point's
 * frequency and recomputes every node's curve. calcMagsForId refreshes one node's decibel curve
 * and re-sums the total and pull arrays, which paint turns into paths. Mouse presses on handles
 * change the shared selection and open drag gestures for the selected nodes; drags move them
 * together, double clicks reset them and the wheel steps their quality. A press on the background
 * starts a lasso whose set is copied into the selection.
 */
#include "gui/node_graph/EqualizerComponent.h"

#include "gui/ComponentProperties.h"
#include "gui/node_graph/FilterInfo.h"
#include "gui/node_graph/ParameterEdits.h"

#include <cmath>
#include <utility>

namespace quorin::node_graph
{
namespace
{
// log2(1000) as a float: the axis spans 20 Hz .. 20 kHz, three decades.
constexpr float axisOctaves = 9.965784f;
constexpr float lowestFrequency = 20.0f;
constexpr float highestFrequency = 20000.0f;

// The graph area's inset from the component's bounds.
constexpr float graphLeft = 7.0f;
constexpr float graphTop = 9.0f;
constexpr int graphHorizontalInset = 14;
constexpr int graphVerticalInset = 19;

// Proportion 0 gives 20 Hz, 1 gives about 20 kHz, and 0.5 gives 20·2^4.98, about 632 Hz.
float proportionToFrequency(float proportion)
{
    return static_cast<float>(lowestFrequency * std::pow(2.0, static_cast<double>(proportion * axisOctaves)));
}

// The inverse mapping: 1000 Hz gives log2(50)/9.966, about 0.566 of the axis.
float frequencyToProportion(float frequency)
{
    return std::log2(frequency / lowestFrequency) / axisOctaves;
}

// Low- and high-pass nodes add nothing to the pull curve; every other type does.
bool contributesToPull(int type)
{
    return type != lowPass && type != highPass;
}
} // namespace

EqualizerComponent::EqualizerComponent(juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState&,
                                       NodeGraphParameters& parameters, HeldGestures& gestures)
    : mProcessor(processor)
    , mProportionToFrequency(proportionToFrequency)
    , mFrequencyToProportion(frequencyToProportion)
    , mNodeGraphParameters(parameters)
    , mGestures(gestures)
{
    for (int node = 0; node < numNodes; ++node)
    {
        // Each handle carries its node index as a property, which getHandleIndex reads back to
        // tell which handle a mouse event came from.
        auto* handle = mHandles.add(new HorizonHandle());
        addAndMakeVisible(handle);
        handle->getProperties().set(mHandleIdProperty, node);

        // Four colours per node, in order: idle fill, idle border, active fill, active border.
        const auto& nodeColours = colours::mNodeColours[static_cast<size_t>(node)];
        handle->mIdleColour = nodeColours[0];
        handle->mIdleBorderColour = nodeColours[1];
        handle->mActiveColour = nodeColours[2];
        handle->mActiveBorderColour = nodeColours[3];

        mMouseStateManager.addComponent(*handle);
    }

    // Hidden until beginLasso shows it on a press on the background.
    addChildComponent(mLasso);
    mLassoSelection.addChangeListener(this);

    // One magnitude array per node, left empty until resized gives them a size.
    for (int node = 0; node < numNodes; ++node)
        mNodeMagnitudes.add({});

    // The fill is transparent, so only the grey outline of the lasso is drawn.
    mLasso.setColour(juce::LassoComponent<HorizonHandle*>::lassoFillColourId, juce::Colours::transparentWhite);
    mLasso.setColour(juce::LassoComponent<HorizonHandle*>::lassoOutlineColourId,
                     juce::Colours::grey.withAlpha(static_cast<juce::uint8>(0xBF)));

    mMouseStateManager.addComponent(*this);
}

EqualizerComponent::~EqualizerComponent()
{
    // The lasso selection is a member, so the listener is removed before that member is destroyed.
    mLassoSelection.removeChangeListener(this);
}

//==============================================================================
double EqualizerComponent::getCurveSampleRate() const
{
    // A processor that has not been prepared reports 0, which would make every curve NaN.
    const auto rate = mProcessor.getSampleRate();
    return rate > 0.0 ? rate : sampleRateBeforePreparation;
}

float EqualizerComponent::getXForFrequency(float hertz) const
{
    // Zero proportion is the graph's left edge and 1 its right edge.
    return mGraphArea.getX() + mGraphArea.getWidth() * mFrequencyToProportion(hertz);
}

float EqualizerComponent::getYForGain(float decibels) const
{
    const auto range = mNodeGraphParameters.getDbRange();
    const auto clamped = juce::jlimit(range.getStart(), range.getEnd(), decibels);
    // Gains are clamped into the dB range, with the range end at the top. For a range of −24..24
    // dB and a height of 100, 0 dB lands 50 px down, and 30 dB clamps to the top.
    return mGraphArea.getY() + mGraphArea.getHeight() * (range.getEnd() - clamped) / range.getLength();
}

juce::Point<float> EqualizerComponent::getHandleCentre(int node) const
{
    const auto bounds = mHandles[node]->getBounds().toFloat();
    // A fractional centre from the float bounds, unlike the integer centres used in dragSelection
    // and findLassoItemsInArea.
    return {bounds.getX() + bounds.getWidth() * 0.5f, bounds.getY() + bounds.getHeight() * 0.5f};
}

float EqualizerComponent::getProportionOfGridPoint(int point) const
{
    // The first point maps to 0 and the last to 1; with a single point the division by zero is
    // skipped and 0 is returned.
    return mNumPoints > 1 ? static_cast<float>(point) / static_cast<float>(mNumPoints - 1) : 0.0f;
}

float EqualizerComponent::getGridPointX(int point) const
{
    return mGraphArea.getX() + mGraphArea.getWidth() * getProportionOfGridPoint(point);
}

int EqualizerComponent::getHandleIndex(const juce::MouseEvent& e) const
{
    if (e.eventComponent == nullptr)
        return -1;

    const auto* id = e.eventComponent->getProperties().getVarPointer(mHandleIdProperty);
    // −1 marks an event from a component without the id property, such as the graph background
    // itself.
    return id != nullptr ? static_cast<int>(*id) : -1;
}

//==============================================================================
void EqualizerComponent::resized()
{
    mGraphArea = {graphLeft, graphTop, static_cast<float>(getWidth() - graphHorizontalInset),
                  static_cast<float>(getHeight() - graphVerticalInset)};
    // One grid point per pixel column of the graph area, never negative for a narrow component.
    mNumPoints = juce::jmax(0, getWidth() - graphHorizontalInset);

    mTotalMagnitudes.resize(mNumPoints);
    mPullMagnitudes.resize(mNumPoints);
    for (auto& magnitudes : mNodeMagnitudes)
    {
        magnitudes.resize(mNumPoints);
        // Cleared so that no values from an earlier size remain before the curves are recomputed.
        juce::FloatVectorOperations::clear(magnitudes.getRawDataPointer(), mNumPoints);
    }

    // Each resize places every handle at its node's default frequency on the 0 dB line; this step
    // does not read the node parameters.
    const auto zeroDecibelY = static_cast<int>(getYForGain(0.0f));
    for (int node = 0; node < numNodes; ++node)
    {
        auto* handle = mHandles[node];
        handle->setSize(handleSize, handleSize);
        handle->setCentrePosition(juce::roundToInt(getXForFrequency(sDefaultFreqValues[node])), zeroDecibelY);
    }

    mFrequencies.resize(mNumPoints);
    for (int point = 0; point < mNumPoints; ++point)
    {
        // Example: with a graph 200 wide, point 100 lies at 7 + 200·100/199 = 107.5. Truncated to
        // 107, that is column 100, proportion 0.5, about 632 Hz. dragSelection truncates positions
        // the same way.
        const auto column = std::trunc(getGridPointX(point)) - mGraphArea.getX();
        const auto proportion = juce::jlimit(0.0f, mGraphArea.getWidth(), column) / mGraphArea.getWidth();
        mFrequencies.set(point, mProportionToFrequency(proportion));
    }

    // Each call re-sums the totals and requests a repaint, so a resize does this once per node.
    for (int node = 0; node < numNodes; ++node)
        calcMagsForId(node);
}

void EqualizerComponent::calcMagsForId(int node)
{
    const auto values = mNodeGraphParameters.getNodeParameters(node);

    FilterInfo filter;
    filter.sampleRate = getCurveSampleRate();
    filter.type = values.type;
    filter.frequency = values.frequency;
    filter.quality = values.quality;
    filter.gain = values.gain;
    filter.update();

    auto& magnitudes = mNodeMagnitudes.getReference(node);
    juce::FloatVectorOperations::clear(magnitudes.getRawDataPointer(), mNumPoints);

    // A bypassed node keeps the all-zero curve it was just cleared to.
    if (!values.bypass)
        for (int point = 0; point < mNumPoints; ++point)
            magnitudes.set(point, filter.getMagnitudeInDecibels(mFrequencies[point]));

    // Both sums are rebuilt from scratch because sumMagArrays only adds into them.
    juce::FloatVectorOperations::clear(mTotalMagnitudes.getRawDataPointer(), mNumPoints);
    juce::FloatVectorOperations::clear(mPullMagnitudes.getRawDataPointer(), mNumPoints);
    sumMagArrays();
    repaint();
}

void EqualizerComponent::sumMagArrays()
{
    const auto globalPull = mNodeGraphParameters.globalPull->get();

    for (int node = 0; node < numNodes; ++node)
    {
        const auto* magnitudes = mNodeMagnitudes.getReference(node).getRawDataPointer();
        juce::FloatVectorOperations::add(mTotalMagnitudes.getRawDataPointer(), magnitudes, mNumPoints);

        const auto& parameters = mNodeGraphParameters.nodes[static_cast<size_t>(node)];
        if (contributesToPull(parameters.type->getIndex()))
        {
            // The pull curve gets each node's curve scaled by what the pull leaves of it. With a
            // global pull of 1 and a node pull of 0.25, three quarters of that curve is added; a
            // global pull of 0 adds it whole.
            const auto remaining = 1.0f - globalPull * parameters.pull->get();
            juce::FloatVectorOperations::addWithMultiply(mPullMagnitudes.getRawDataPointer(), magnitudes, remaining,
                                                         mNumPoints);
        }
    }
}

//==============================================================================
void EqualizerComponent::paint(juce::Graphics& g)
{
    // The paths are rebuilt from the arrays on every paint, with room reserved for three entries
    // per point.
    mTotalPath.clear();
    mPullPath.clear();
    mTotalPath.preallocateSpace(3 * mNumPoints);
    mPullPath.preallocateSpace(3 * mNumPoints);

    const auto zeroY = getYForGain(0.0f);

    if (mNumPoints >= 1)
    {
        const auto x0 = getGridPointX(0);
        // The pull path starts on the 0 dB line, follows the pull curve and returns to 0 dB at the
        // right edge, so its fill covers the area between curve and zero line.
        mPullPath.startNewSubPath(x0, zeroY);
        mPullPath.lineTo(x0, getYForGain(mPullMagnitudes[0]));
        mTotalPath.startNewSubPath(x0, getYForGain(mTotalMagnitudes[0]));

        for (int point = 1; point < mNumPoints; ++point)
        {
            const auto x = getGridPointX(point);
            mPullPath.lineTo(x, getYForGain(mPullMagnitudes[point]));
            mTotalPath.lineTo(x, getYForGain(mTotalMagnitudes[point]));
        }

        mPullPath.lineTo(mGraphArea.getRight(), zeroY);
        mPullPath.closeSubPath();
    }

    auto& selection = mNodeGraphParameters.selection;
    const auto firstSelected = selection.getSelectedIndex();
    if (firstSelected >= 0)
    {
        const auto values = mNodeGraphParameters.getNodeParameters(firstSelected);
        // The band is half an octave over the quality on each side: Q 1 gives a ratio of √2, so a
        // 1000 Hz node spans about 707 to 1414 Hz, clamped to the axis. Without a selection the
        // band edges keep their last values.
        const auto bandRatio = std::pow(2.0f, 0.5f / values.quality);
        mBandLeftX = juce::roundToInt(getXForFrequency(juce::jmax(values.frequency / bandRatio, lowestFrequency)));
        mBandRightX = juce::roundToInt(getXForFrequency(juce::jmin(values.frequency * bandRatio, highestFrequency)));
    }

    const juce::PathStrokeType curveStroke(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    g.setColour(colours::GRAPH_LINE);
    g.strokePath(mTotalPath, curveStroke);

    g.setColour(juce::Colours::grey.withAlpha(static_cast<juce::uint8>(0x80)));
    g.fillPath(mPullPath);
    g.setColour(juce::Colours::grey.withAlpha(static_cast<juce::uint8>(0x59)));
    g.strokePath(mPullPath, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    if (static_cast<bool>(mNodeGraphParameters.soloNode.getValue()) && firstSelected >= 0)
    {
        const auto type = mNodeGraphParameters.getNodeParameters(firstSelected).type;
        auto left = static_cast<float>(mBandLeftX);
        auto right = static_cast<float>(mBandRightX);
        // Low-pass and low-shelf bands are extended to the left edge of the axis, high-shelf and
        // high-pass bands to its right edge; the shading fills the component's full height.
        if (type == lowPass || type == lowShelf)
            left = getXForFrequency(lowestFrequency);
        else if (type == highShelf || type == highPass)
            right = getXForFrequency(highestFrequency);

        if (right > left)
        {
            g.setColour(colours::GRAPH_SOLO_FILL_AREA.withAlpha(static_cast<juce::uint8>(0x1C)));
            g.fillRect(juce::Rectangle<float>(left, 0.0f, right - left, static_cast<float>(getHeight())));
        }
    }
}

//==============================================================================
void EqualizerComponent::mouseMove(const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo(this).getPosition().toFloat();

    auto hovered = false;
    if (!mTotalPath.isEmpty())
    {
        juce::Point<float> nearest;
        mTotalPath.getNearestPoint(position, nearest);
        // The component counts as hovered while the pointer is within hoverDistance of the total
        // curve; the result is published as the hovered property.
        hovered = position.getDistanceFrom(nearest) < hoverDistance;
    }

    getProperties().set(sHoveredIdentifier, hovered);
}

void EqualizerComponent::mouseEnter(const juce::MouseEvent&) {}

void EqualizerComponent::mouseExit(const juce::MouseEvent&)
{
    getProperties().set(sHoveredIdentifier, false);
}

void EqualizerComponent::mouseDown(const juce::MouseEvent& e)
{
    auto& selection = mNodeGraphParameters.selection;
    const auto node = getHandleIndex(e);

    if (node < 0)
    {
        // A press on the background clears the selection, ends solo and starts a lasso.
        selection.reset();
        mNodeGraphParameters.soloNode = false;
        mLasso.beginLasso(e, this);
        return;
    }

    // Shift toggles just this node and leaves the rest of the selection as it is.
    if (e.mods.isShiftDown())
    {
        const auto wasSelected = selection.isSelected(node);
        selection.set(node, !wasSelected);
        // Adding to a group ends solo, which acts on a single node only.
        if (!wasSelected && selection.getNumSelected() >= 2)
            mNodeGraphParameters.soloNode = false;
    }
    else if (!selection.isSelected(node))
    {
        selection.reset();
        selection.set(node, true);
    }

    // The offset keeps the handle from jumping so that its centre sits under the pointer.
    mDragOffset = e.getEventRelativeTo(this).position - getHandleCentre(node);
    beginDragGestures();
}

void EqualizerComponent::beginDragGestures()
{
    for (int node = 0; node < numNodes; ++node)
    {
        // Records which nodes opened gestures, so endDragGestures closes exactly those.
        mGestureOpen[static_cast<size_t>(node)] = mNodeGraphParameters.selection.isSelected(node);
        if (!mGestureOpen[static_cast<size_t>(node)])
            continue;

        const auto& parameters = mNodeGraphParameters.nodes[static_cast<size_t>(node)];
        mGestures.of(*parameters.frequency).beginDrag();
        mGestures.of(*parameters.gain).beginDrag();
    }
}

void EqualizerComponent::endDragGestures()
{
    // The gestures the press opened, even should the selection have changed since.
    for (int node = 0; node < numNodes; ++node)
    {
        // exchange clears each flag as it tests it, so a second call closes nothing.
        if (!std::exchange(mGestureOpen[static_cast<size_t>(node)], false))
            continue;

        const auto& parameters = mNodeGraphParameters.nodes[static_cast<size_t>(node)];
        mGestures.of(*parameters.frequency).endDrag();
        mGestures.of(*parameters.gain).endDrag();
    }
}

void EqualizerComponent::mouseDrag(const juce::MouseEvent& e)
{
    // The lasso only responds once beginLasso has been called on a background press.
    mLasso.dragLasso(e);

    const auto node = getHandleIndex(e);
    // Only a drag that started on a selected handle moves nodes.
    if (node >= 0 && mNodeGraphParameters.selection.isSelected(node))
        dragSelection(node, e);
}

void EqualizerComponent::dragSelection(int draggedNode, const juce::MouseEvent& e)
{
    const auto& area = mGraphArea;
    // The pointer target is clamped to the graph area; delta is how far the dragged handle's
    // integer centre must move to reach it.
    auto target = e.getEventRelativeTo(this).position - mDragOffset;
    target.x = juce::jlimit(area.getX(), area.getRight(), target.x);
    target.y = juce::jlimit(area.getY(), area.getBottom(), target.y);

    const auto& dragged = *mHandles[draggedNode];
    const juce::Point<int> draggedCentre(dragged.getX() + dragged.getWidth() / 2,
                                         dragged.getY() + dragged.getHeight() / 2);
    auto delta = target - draggedCentre.toFloat();

    // One common shift that keeps every selected dot inside the graph area: the first to reach an
    // edge stops the group there, and the others keep their distances.
    const auto& selection = mNodeGraphParameters.selection;
    for (int node = 0; node < numNodes; ++node)
    {
        if (!selection.isSelected(node))
            continue;

        const auto moved = getHandleCentre(node) + delta;
        // Example: with the right edge at 207 and delta.x 10, a selected handle at x 200 would
        // reach 210, so delta.x shrinks to 7. Later nodes are tested against the reduced delta.
        if (moved.x > area.getRight())
            delta.x -= moved.x - area.getRight();
        else if (moved.x < area.getX())
            delta.x += area.getX() - moved.x;

        if (moved.y > area.getBottom())
            delta.y -= moved.y - area.getBottom();
        else if (moved.y < area.getY())
            delta.y += area.getY() - moved.y;
    }

    const auto range = mNodeGraphParameters.getDbRange();
    for (int node = 0; node < numNodes; ++node)
    {
        if (!selection.isSelected(node))
            continue;

        const auto moved = getHandleCentre(node) + delta;
        const auto& parameters = mNodeGraphParameters.nodes[static_cast<size_t>(node)];

        // x becomes a frequency through the same truncated-column mapping as resized. y becomes a
        // gain, with row 0 at the range end: for height 100 and −24..24 dB, row 25 gives 24 −
        // 48·0.25 = 12 dB.
        const auto column = juce::jlimit(0.0f, area.getWidth(), std::trunc(moved.x) - area.getX());
        assignParameter(*parameters.frequency, mProportionToFrequency(column / area.getWidth()));

        const auto row = juce::jlimit(0.0f, area.getHeight(), std::trunc(moved.y) - area.getY());
        assignParameter(*parameters.gain,
                        range.getEnd() + (range.getStart() - range.getEnd()) * row / area.getHeight());
    }
}

void EqualizerComponent::mouseUp(const juce::MouseEvent& e)
{
    // Ended on every release; this does nothing if no lasso was begun.
    mLasso.endLasso();

    // Gestures are closed only when the release comes from a handle, matching mouseDown, which
    // opens them only for handle presses.
    if (getHandleIndex(e) >= 0)
    {
        mDragOffset = {};
        endDragGestures();
    }
}

void EqualizerComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    // A double click on the background does nothing; on a handle, every selected node is reset,
    // not only the clicked one.
    if (getHandleIndex(e) < 0)
        return;

    for (int node = 0; node < numNodes; ++node)
        if (mNodeGraphParameters.selection.isSelected(node))
            resetNodeToDefaults(node);
}

void EqualizerComponent::resetNodeToDefaults(int node)
{
    // Every parameter is reset from the descriptor's defaults, with the type set by its default
    // index.
    const auto& defaults = nodeGraphDescriptor.nodes[static_cast<size_t>(node)];
    const auto& parameters = mNodeGraphParameters.nodes[static_cast<size_t>(node)];

    assignParameterHeld(mGestures, *parameters.frequency, defaults.frequency.defaultValue);
    assignParameterHeld(mGestures, *parameters.gain, defaults.gain.defaultValue);
    assignParameterHeld(mGestures, *parameters.quality, defaults.quality.defaultValue);
    assignParameterHeld(mGestures, *parameters.type, static_cast<int>(defaults.type.defaultIndex));
    assignParameterHeld(mGestures, *parameters.bypass, defaults.bypass.defaultValue);
    assignParameterHeld(mGestures, *parameters.pull, defaults.pull.defaultValue);
}

void EqualizerComponent::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto wheeledNode = getHandleIndex(e);
    if (wheeledNode < 0)
        return;

    auto& selection = mNodeGraphParameters.selection;
    // Wheeling over an unselected handle makes that node the only selection first.
    if (!selection.isSelected(wheeledNode))
    {
        selection.reset();
        selection.set(wheeledNode, true);
    }

    // The accumulator keeps partial wheel travel between events. Every selected node steps from
    // the same total, and the total is then cut back to within one step's travel. With a step
    // travel of 0.1, a total of 0.25 gives two steps and leaves 0.05. Exactly one step's travel
    // gives no step, because the tests are strict.
    mWheelAccumulator += wheel.deltaY;

    for (int node = 0; node < numNodes; ++node)
        if (selection.isSelected(node))
            stepQuality(node, mWheelAccumulator);

    while (mWheelAccumulator < -wheelTravelPerStep)
        mWheelAccumulator += wheelTravelPerStep;
    while (mWheelAccumulator > wheelTravelPerStep)
        mWheelAccumulator -= wheelTravelPerStep;
}

void EqualizerComponent::stepQuality(int node, float travel)
{
    auto& quality = *mNodeGraphParameters.nodes[static_cast<size_t>(node)].quality;
    auto target = quality.get();

    // The parameter limits what it stores; the steps count on from the unlimited value.
    while (travel < -wheelTravelPerStep)
    {
        travel += wheelTravelPerStep;
        target -= qualityPerWheelStep;
        // Each step is written through the held-gesture helper with the wheel-run hold time.
        assignParameterHeld(mGestures, quality, target, HeldGestures::wheelRunHoldMs);
    }

    while (travel > wheelTravelPerStep)
    {
        travel -= wheelTravelPerStep;
        target += qualityPerWheelStep;
        assignParameterHeld(mGestures, quality, target, HeldGestures::wheelRunHoldMs);
    }
}

//==============================================================================
void EqualizerComponent::findLassoItemsInArea(juce::Array<HorizonHandle*>& results, const juce::Rectangle<int>& area)
{
    for (auto* handle : mHandles)
    {
        // A handle is caught when its integer centre lies inside the lasso rectangle.
        const juce::Point<int> centre(handle->getX() + handle->getWidth() / 2,
                                      handle->getY() + handle->getHeight() / 2);
        if (area.contains(centre))
            results.addIfNotAlreadyThere(handle);
    }
}

juce::SelectedItemSet<HorizonHandle*>& EqualizerComponent::getLassoSelection()
{
    return mLassoSelection;
}

void EqualizerComponent::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Any lasso change sets mReferenceNode back to −1.
    mReferenceNode = -1;

    // The whole shared selection is overwritten from the lasso set, one entry per node.
    for (int node = 0; node < numNodes; ++node)
        mNodeGraphParameters.selection.set(node, mLassoSelection.isSelected(mHandles[node]));
}
} // namespace quorin::node_graph
