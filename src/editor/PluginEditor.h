#pragma once

#include "editor/DeviceNotice.h"
#include "editor/VornaltEditorComponent.h"
#include "editor/WindowManagerSizeHints.h"
#include "editor/WindowShownOnScreen.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class Template01AudioProcessor;

// The grip in the window's bottom-right corner. It resizes the window through the window's own
// constrainer, so a drag stays within the window's limits and aspect ratio. It is a child of the
// window, not of the scaled content, and draws JUCE's standard grip.
class QuorinResizeCorner : public juce::ResizableCornerComponent
{
public:
    using juce::ResizableCornerComponent::ResizableCornerComponent;

    void paint(juce::Graphics& g) override { juce::ResizableCornerComponent::paint(g); }
};

namespace quorin
{
// The window's size limits and aspect ratio. Hosts that ask about them are told, and a drag of the
// corner grip keeps to them. What becomes of any other size depends on whose window holds the
// editor.
class WindowConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    enum class WindowOwner
    {
        // A host's window is the host's: a size its host or window system sets is taken as it is, and
        // the window fits its content into it.
        host,
        // The Standalone's window is JUCE's own, which asks about every size it takes (a drag of its
        // border, a size from the window manager): it is kept between the smallest and the largest
        // size, and the content fits into whatever shape it has there. Nothing else keeps that window
        // on the screen, so a drag of the grip also stops where the window would reach beyond the
        // work area of its screen.
        standalone
    };

    // `editor` is the component this constrainer sizes.
    WindowConstrainer(juce::Component& editor, WindowOwner owner)
        : mEditor(editor)
        , mOwner(owner)
    {
    }

    void resizeStart() override;
    void resizeEnd() override { mDragging = false; }

    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                     bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::Component& mEditor;
    const WindowOwner mOwner;
    bool mDragging = false;
    // The largest size the grip's current drag may give the editor.
    juce::Point<int> mLargestDragSize;
};

// The window scale kept in the parameter state, as the window uses it: a number (or the text of
// one, as a restored session holds it) limited to 1..3; anything else, NaN included, is 1.
float storedEditorScale(const juce::var& stored);

// Where the content goes in a window of a given size: the largest scale from 1 to 3 at which the
// whole content fits, and the content's top-left corner in the window.
struct ContentFit
{
    float scale = 1.0f;
    juce::Point<int> origin;

    // The window's area that the content covers.
    juce::Rectangle<float> area() const;
};

ContentFit fitContent(int windowWidth, int windowHeight);
} // namespace quorin

// The plug-in's window. It holds the content at the design size and scales it by a transform to
// whatever size the host or the corner grip gives the window, from one to three times the design
// size. The window asks for the design aspect ratio, where the height decides the scale, and its
// corner grip keeps to it; a host that gives it another shape gets the whole content at the largest
// scale that fits, centred, with the margins in the colour of the art's edge. The scale is written
// into the parameter state on every resize, so it travels with the session and the next window
// opens at it.
class Template01AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit Template01AudioProcessorEditor(Template01AudioProcessor& processorToEdit);
    ~Template01AudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

    VornaltEditorComponent& getEditorComponent() noexcept { return editorComponent; }
    QuorinResizeCorner& getResizeCorner() noexcept { return resizeCorner; }
    // The Standalone's notice of a device that does not run the plug-in; null in a host.
    const quorin::DeviceNotice* getDeviceNotice() const noexcept { return deviceNotice.get(); }

    // Name of the state tree's root property that holds the scale.
    static inline const juce::Identifier scaleFactorId{"scale_fac_id"};
    static constexpr int designWidth = quorin::editorDesignWidth;
    static constexpr int designHeight = quorin::editorDesignHeight;
    static constexpr float minimumScale = 1.0f;
    static constexpr float maximumScale = 3.0f;

private:
    // The window's size at a scale as it opens there: each side truncated to whole pixels.
    static juce::Point<int> sizeAtScale(float scale);
    // Makes the window as large as fits `largestSize` when it is larger: at the design aspect ratio,
    // and not below the smallest scale.
    void fitInto(juce::Point<int> largestSize);

    Template01AudioProcessor& audioProcessor;
    VornaltEditorComponent editorComponent;
    quorin::WindowConstrainer windowConstrainer;
    QuorinResizeCorner resizeCorner;
    quorin::ContentFit contentFit;
    // In the Standalone only: a host's window is the host's to describe and to place.
    std::unique_ptr<quorin::WindowManagerSizeHints> windowManagerHints;
    std::unique_ptr<quorin::WindowShownOnScreen> shownOnScreen;
    // In the Standalone only: a host tells of its own device.
    std::unique_ptr<quorin::DeviceNotice> deviceNotice;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Template01AudioProcessorEditor)
};
