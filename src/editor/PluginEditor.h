#pragma once

#include "editor/VornaltEditorComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
// The window scale kept in the parameter state, as the window uses it: a number (or the text of
// one, as a restored session holds it) limited to 1..3; anything else, NaN included, is 1.
float storedEditorScale(const juce::var& stored);
} // namespace quorin

// The plug-in's window. It holds the content at the design size and scales it by a transform to
// whatever size the host or the corner grip gives the window, from one to three times the design
// size at the design aspect ratio. The scale follows the window's height and is written into the
// parameter state on every resize, so it travels with the session and the next window opens at it.
class Template01AudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit Template01AudioProcessorEditor(Template01AudioProcessor& processorToEdit);
    ~Template01AudioProcessorEditor() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    VornaltEditorComponent& getEditorComponent() noexcept { return editorComponent; }
    QuorinResizeCorner& getResizeCorner() noexcept { return resizeCorner; }

    // Name of the state tree's root property that holds the scale.
    static inline const juce::Identifier scaleFactorId{"scale_fac_id"};
    static constexpr int designWidth = quorin::editorDesignWidth;
    static constexpr int designHeight = quorin::editorDesignHeight;
    static constexpr float minimumScale = 1.0f;
    static constexpr float maximumScale = 3.0f;

private:
    Template01AudioProcessor& audioProcessor;
    VornaltEditorComponent editorComponent;
    QuorinResizeCorner resizeCorner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Template01AudioProcessorEditor)
};
