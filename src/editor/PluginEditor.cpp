#include "editor/PluginEditor.h"

#include "editor/ScreenWorkArea.h"
#include "gui/Colours.h"
#include "plugin/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin
{
namespace
{
// The number a stored value holds, or NaN when it holds none. Text must be a number as a whole
// (surrounding spaces aside): a session edited into "2x" or "abc" is not taken as 2 or 0.
double numberIn(const juce::var& stored)
{
    if (stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool())
        return static_cast<double>(stored);

    if (!stored.isString())
        return std::numeric_limits<double>::quiet_NaN();

    const auto text = stored.toString().trim();
    auto position = text.getCharPointer();
    const double number = juce::CharacterFunctions::readDoubleValue(position);
    if (position == text.getCharPointer() || !position.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return number;
}
} // namespace

float storedEditorScale(const juce::var& stored)
{
    using Editor = Template01AudioProcessorEditor;

    const double number = numberIn(stored);
    if (std::isnan(number))
        return Editor::minimumScale;
    return static_cast<float>(
        juce::jlimit(static_cast<double>(Editor::minimumScale), static_cast<double>(Editor::maximumScale), number));
}

void WindowConstrainer::resizeStart()
{
    mDragging = true;
    mLargestDragSize = {getMaximumWidth(), getMaximumHeight()};
    if (mOwner != WindowOwner::standalone || mEditor.getPeer() == nullptr)
        return;

    // The grip moves the window's right and bottom edges: the editor's top left stays, and the window's
    // frame keeps its size around it.
    const auto room = windowFrameAround(mEditor).subtractedFrom(workAreaAround(windowAreaOnScreen(mEditor)));
    if (room.isEmpty())
        return;
    const auto topLeft = mEditor.getScreenBounds().getPosition();
    mLargestDragSize = {juce::jlimit(getMinimumWidth(), getMaximumWidth(), room.getRight() - topLeft.x),
                        juce::jlimit(getMinimumHeight(), getMaximumHeight(), room.getBottom() - topLeft.y)};
}

void WindowConstrainer::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                    bool isStretchingBottom, bool isStretchingRight)
{
    // Plug-in wrappers pass on the size a host sets through here as well; only the grip is held.
    if (mDragging)
    {
        // The base keeps to the largest size it is given, and for this drag that is the room left.
        const juce::Point<int> largest{getMaximumWidth(), getMaximumHeight()};
        setMaximumSize(mLargestDragSize.x, mLargestDragSize.y);
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                      isStretchingBottom, isStretchingRight);
        setMaximumSize(largest.x, largest.y);
        return;
    }

    if (mOwner == WindowOwner::standalone)
    {
        // The edges being dragged move; the others stay put.
        const int width = juce::jlimit(getMinimumWidth(), getMaximumWidth(), bounds.getWidth());
        const int height = juce::jlimit(getMinimumHeight(), getMaximumHeight(), bounds.getHeight());
        bounds = isStretchingLeft ? bounds.withLeft(bounds.getRight() - width) : bounds.withWidth(width);
        bounds = isStretchingTop ? bounds.withTop(bounds.getBottom() - height) : bounds.withHeight(height);
    }
}

juce::Rectangle<float> ContentFit::area() const
{
    using Editor = Template01AudioProcessorEditor;
    return {static_cast<float>(origin.x), static_cast<float>(origin.y), static_cast<float>(Editor::designWidth) * scale,
            static_cast<float>(Editor::designHeight) * scale};
}

ContentFit fitContent(int windowWidth, int windowHeight)
{
    using Editor = Template01AudioProcessorEditor;
    const auto width = static_cast<float>(windowWidth);
    const auto height = static_cast<float>(windowHeight);
    const auto designWidth = static_cast<float>(Editor::designWidth);
    const auto designHeight = static_cast<float>(Editor::designHeight);

    // The height decides unless the content would then stick out of the window's width by a pixel
    // or more. A window at the design aspect ratio had its width truncated to whole pixels, so its
    // content may stick out by a fraction of one: there the height keeps deciding, as it always has.
    const float byHeight = height / designHeight;
    const float byWidth = width / designWidth;
    const float fitting = designWidth * byHeight < width + 1.0f ? byHeight : byWidth;

    ContentFit fit;
    fit.scale = juce::jlimit(Editor::minimumScale, Editor::maximumScale, fitting);

    // Centred in whole pixels where the window has room to spare. Where it has none (a host that
    // goes below the smallest size), the content keeps to the top-left, and the window cuts off its
    // right and bottom rather than the header.
    const auto margin = [](float window, float content)
    { return static_cast<int>(std::max(0.0f, (window - content) * 0.5f)); };
    fit.origin = {margin(width, designWidth * fit.scale), margin(height, designHeight * fit.scale)};
    return fit;
}
} // namespace quorin

namespace
{
// Whether the window that holds the editor is the Standalone's, JUCE's own, rather than a host's.
bool runsInTheStandalone(const juce::AudioProcessor& processor)
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}
} // namespace

Template01AudioProcessorEditor::Template01AudioProcessorEditor(Template01AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor(processorToEdit)
    , audioProcessor(processorToEdit)
    , editorComponent(processorToEdit)
    , windowConstrainer(*this, runsInTheStandalone(processorToEdit) ? quorin::WindowConstrainer::WindowOwner::standalone
                                                                    : quorin::WindowConstrainer::WindowOwner::host)
    , resizeCorner(this, &windowConstrainer)
{
    setConstrainer(&windowConstrainer);
    addAndMakeVisible(editorComponent);
    addAndMakeVisible(resizeCorner);
    if (runsInTheStandalone(processorToEdit))
    {
        deviceNotice = std::make_unique<quorin::DeviceNotice>(audioProcessor.getDeviceWatch());
        addChildComponent(*deviceNotice);
    }

    const float scale = quorin::storedEditorScale(audioProcessor.apvts.state.getProperty(scaleFactorId, 1.0));

    // The host may resize the window; the corner grip above replaces JUCE's own.
    setResizable(true, false);
    const auto size = sizeAtScale(scale);
    setSize(size.x, size.y);

    auto* limits = getConstrainer();
    limits->setMaximumSize(3 * designWidth, 3 * designHeight);
    limits->setMinimumSize(designWidth, designHeight);
    limits->setFixedAspectRatio(
        static_cast<double>(static_cast<float>(designWidth) / static_cast<float>(designHeight)));

    // JUCE's own window keeps to these limits but does not tell the window manager about them, and
    // opens where it fits the whole display rather than the screen's work area.
    if (runsInTheStandalone(processorToEdit))
    {
        windowManagerHints = std::make_unique<quorin::WindowManagerSizeHints>(*this);
        shownOnScreen = std::make_unique<quorin::WindowShownOnScreen>(*this, [this](juce::Point<int> largestSize)
                                                                      { fitInto(largestSize); });
    }
}

Template01AudioProcessorEditor::~Template01AudioProcessorEditor()
{
    // The window's peer may outlive the members for a moment.
    setConstrainer(nullptr);
}

juce::Point<int> Template01AudioProcessorEditor::sizeAtScale(float scale)
{
    return {static_cast<int>(static_cast<float>(designWidth) * scale),
            static_cast<int>(static_cast<float>(designHeight) * scale)};
}

void Template01AudioProcessorEditor::fitInto(juce::Point<int> largestSize)
{
    if (getWidth() <= largestSize.x && getHeight() <= largestSize.y)
        return;

    const float fitting = std::min(static_cast<float>(largestSize.x) / static_cast<float>(designWidth),
                                   static_cast<float>(largestSize.y) / static_cast<float>(designHeight));
    const auto size = sizeAtScale(juce::jlimit(minimumScale, maximumScale, fitting));
    setSize(size.x, size.y);
}

void Template01AudioProcessorEditor::paint(juce::Graphics& g)
{
    // The margins only: the content paints the rest, and the spectrum repaints there fifty times a
    // second. The pixels the content covers in part get the margin's colour under its edge.
    const auto content = contentFit.area();
    g.excludeClipRegion(juce::Rectangle<int>::leftTopRightBottom(
        static_cast<int>(std::ceil(content.getX())), static_cast<int>(std::ceil(content.getY())),
        static_cast<int>(std::floor(content.getRight())), static_cast<int>(std::floor(content.getBottom()))));
    g.fillAll(quorin::colours::window_margin);

    if (windowManagerHints != nullptr)
        windowManagerHints->contentPainted();
}

void Template01AudioProcessorEditor::resized()
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    // The content is laid out at the design size only; the transform below scales it.
    editorComponent.setBounds(0, 0, designWidth, designHeight);

    const float cornerSize = 0.025f * width;
    resizeCorner.setBounds(static_cast<int>(width - cornerSize), static_cast<int>(height - cornerSize),
                           static_cast<int>(cornerSize), static_cast<int>(cornerSize));

    contentFit = quorin::fitContent(getWidth(), getHeight());

    // The scale that shows, so that the next window opens at it.
    auto& state = audioProcessor.apvts.state;
    if (state.isValid())
        state.setProperty(scaleFactorId, static_cast<double>(contentFit.scale), nullptr);

    editorComponent.setTransform(
        juce::AffineTransform::scale(contentFit.scale).translated(contentFit.origin.toFloat()));

    if (deviceNotice != nullptr)
        deviceNotice->setBounds(getLocalBounds().withHeight(40));
}
