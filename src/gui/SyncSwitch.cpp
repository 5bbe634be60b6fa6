#include "gui/SyncSwitch.h"

#include "dsp/modules/TempoSync.h"
#include "gui/BypassButton.h"
#include "gui/ComponentProperties.h"
#include "gui/SharedUntilShutdown.h"
#include "gui/VectorArt.h"
#include "parameters/SyncDivisions.h"
#include "plugin/PluginProcessor.h"
#include "plugin/PresetManager.h"

#include <BinaryData.h>

#include <cmath>

namespace quorin
{
namespace
{
// The metronome in one colour. Its bounds are the art's whole view box, from which the tab panels
// size the switch, whatever margins the shapes leave.
std::unique_ptr<juce::Drawable> makeMetronome(juce::Colour colour)
{
    auto drawing = vector_art::makeRecoloured(BinaryData::sync_svg, SyncSwitch::sync_icon_on_old, colour);
    if (const auto* composite = dynamic_cast<const juce::DrawableComposite*>(drawing.get()))
        return std::make_unique<CustomDrawableComposite>(*composite);
    return drawing;
}
} // namespace

SyncSwitch::Drawables::Drawables()
    : mMetronomeOn(makeMetronome(syncIconOn))
    , mMetronomeOff(makeMetronome(syncIconOff))
{
}

void SyncSwitch::loadDrawables()
{
    getDrawables();
}

const SyncSwitch::Drawables& SyncSwitch::getDrawables()
{
    return afw::gui::SharedUntilShutdown<Drawables>::get();
}

//==============================================================================
namespace
{
// Counts the user's click for as long as the button handles it.
struct ScopedUserClick
{
    explicit ScopedUserClick(int& clicksUnderWay)
        : counter(clicksUnderWay)
    {
        ++counter;
    }
    ~ScopedUserClick() { --counter; }

    int& counter;
};
} // namespace

SyncSwitchButton::SyncSwitchButton()
{
    getProperties().set(sButtonTypeIdentifier, 5);
    setClickingTogglesState(true);
}

void SwitchButton::mouseDown(const juce::MouseEvent& event)
{
    const ScopedUserClick click(mUserClicks);
    juce::TextButton::mouseDown(event);
}

void SwitchButton::mouseUp(const juce::MouseEvent& event)
{
    const ScopedUserClick click(mUserClicks);
    juce::TextButton::mouseUp(event);
}

// Keyboard presses and accessibility actions arrive as a posted click.
void SwitchButton::handleCommandMessage(int commandId)
{
    const ScopedUserClick click(mUserClicks);
    juce::TextButton::handleCommandMessage(commandId);
}

//==============================================================================
namespace sync_conversion
{
namespace
{
const auto& lengths = afw::parameters::sync_divisions::factors;
}

double millisecondsPerQuarterNote(double bpm)
{
    return (1.0 / bpm) * 60.0 * 1000.0;
}

double divisionToMilliseconds(double index, double bpm)
{
    // The length the audio side gives a synced time, so the free time it carries over matches it.
    return static_cast<double>(getDivisionMilliseconds(static_cast<float>(index), bpm));
}

int nearestDivision(double milliseconds, double bpm)
{
    const auto quarterNotes = milliseconds / millisecondsPerQuarterNote(bpm);
    int nearest = 0;

    // The lengths do not rise with the index, so every entry is looked at.
    for (size_t i = 1; i < lengths.size(); ++i)
        if (std::abs(quarterNotes - lengths[i]) < std::abs(quarterNotes - lengths[static_cast<size_t>(nearest)]))
            nearest = static_cast<int>(i);

    return nearest;
}
} // namespace sync_conversion

namespace
{
// The host tempo the processor last saw; -1 while none is known.
double hostTempo(const juce::AudioProcessorValueTreeState* state)
{
    if (state == nullptr)
        return -1.0;

    if (const auto* processor = dynamic_cast<const Template01AudioProcessor*>(&state->processor))
        return processor->bpm.load();

    return -1.0;
}
} // namespace

std::function<void()> createHideSyncLambda(SwitchButton& syncSwitch, juce::Slider* freeTimeKnob,
                                           juce::Slider* syncedKnob, juce::AudioProcessorValueTreeState* state,
                                           PresetManager* presetManager)
{
    return [&syncSwitch, freeTimeKnob, syncedKnob, state, presetManager]
    {
        const auto synced = syncSwitch.getToggleState();
        freeTimeKnob->setVisible(!synced);
        syncedKnob->setVisible(synced);

        if (!syncSwitch.isReportingUserClick())
            return;

        if (presetManager != nullptr && presetManager->loadDialogActive)
            return;

        const auto tempo = hostTempo(state);
        if (!(tempo > 0.0))
            return;

        if (synced)
            syncedKnob->setValue(sync_conversion::nearestDivision(freeTimeKnob->getValue(), tempo),
                                 juce::sendNotificationAsync);
        else
            freeTimeKnob->setValue(sync_conversion::divisionToMilliseconds(syncedKnob->getValue(), tempo),
                                   juce::sendNotificationAsync);
    };
}
} // namespace quorin
