#include "editor/PluginEditor.h"

#include "plugin/PluginProcessor.h"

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
} // namespace quorin

Template01AudioProcessorEditor::Template01AudioProcessorEditor(Template01AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor(processorToEdit)
    , audioProcessor(processorToEdit)
    , editorComponent(processorToEdit)
    , resizeCorner(this, getConstrainer())
{
    addAndMakeVisible(editorComponent);
    addAndMakeVisible(resizeCorner);

    const float scale = quorin::storedEditorScale(audioProcessor.apvts.state.getProperty(scaleFactorId, 1.0));

    // The host may resize the window; the corner grip above replaces JUCE's own.
    setResizable(true, false);
    setSize(static_cast<int>(static_cast<float>(designWidth) * scale),
            static_cast<int>(static_cast<float>(designHeight) * scale));

    auto* limits = getConstrainer();
    limits->setMaximumSize(3 * designWidth, 3 * designHeight);
    limits->setMinimumSize(designWidth, designHeight);
    limits->setFixedAspectRatio(
        static_cast<double>(static_cast<float>(designWidth) / static_cast<float>(designHeight)));
}

Template01AudioProcessorEditor::~Template01AudioProcessorEditor() = default;

void Template01AudioProcessorEditor::resized()
{
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());

    // The content is laid out at the design size only; the transform below scales it.
    editorComponent.setBounds(0, 0, designWidth, designHeight);

    const float cornerSize = 0.025f * width;
    resizeCorner.setBounds(static_cast<int>(width - cornerSize), static_cast<int>(height - cornerSize),
                           static_cast<int>(cornerSize), static_cast<int>(cornerSize));

    // The height decides; the constrainer keeps the width in proportion. A host that ignores the
    // limits clips the content rather than shrinking or overscaling it.
    const float scale = juce::jlimit(minimumScale, maximumScale, height / static_cast<float>(designHeight));

    auto& state = audioProcessor.apvts.state;
    if (state.isValid())
        state.setProperty(scaleFactorId, static_cast<double>(scale), nullptr);

    editorComponent.setTransform(juce::AffineTransform::scale(scale));
}
