#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PresetManager;

namespace quorin
{
// The metronome art of the tempo-sync switches (button style 5): one colour while the switch is on
// (synced), another while it is off.
class SyncSwitch
{
public:
    static inline const juce::Colour sync_icon_on_old{0xFFFE3366}; // the colour drawn into the art
    static inline const juce::Colour syncIconOn{0xFF892841};
    static inline const juce::Colour syncIconOff{0xFF7D626B};

    struct Drawables
    {
        Drawables();

        std::unique_ptr<juce::Drawable> mMetronomeOn, mMetronomeOff;
    };

    // Makes the two drawings if they do not exist yet. They are made once and kept, shared by
    // every editor of the process until JUCE shuts down, so calling this again (every layout of a
    // tab panel does) never replaces a drawing that an open editor paints with.
    static void loadDrawables();
    static const Drawables& getDrawables();
};

// A switch of the editor: a text button that knows whether the click it is reporting comes from
// the user (mouse, keyboard or accessibility) or from its parameter, which a preset, a restored
// session or host automation may have changed. Every toggling switch of the tab panels is one, so
// a panel can give any of them behaviour that only the user's own click should start.
class SwitchButton : public juce::TextButton
{
public:
    SwitchButton() = default;

    // True while the button reports a click that the user made.
    bool isReportingUserClick() const noexcept { return mUserClicks > 0; }

protected:
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void handleCommandMessage(int commandId) override;

private:
    int mUserClicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwitchButton)
};

// A tempo-sync switch on its own: a toggling switch drawn as "ButtonType" 5.
class SyncSwitchButton : public SwitchButton
{
public:
    SyncSwitchButton();
};

// Converting between a free time in milliseconds and a tempo division (an index into
// afw::parameters::sync_divisions).
namespace sync_conversion
{
double millisecondsPerQuarterNote(double bpm);
// The length of division `index` (truncated, kept within the table) in milliseconds.
double divisionToMilliseconds(double index, double bpm);
// The division whose length is nearest to `milliseconds`; the earliest one on a tie.
int nearestDivision(double milliseconds, double bpm);
} // namespace sync_conversion

// The click action of a tempo-sync switch: shows the free-time knob (milliseconds) while the
// switch is off and the synced knob (tempo division) while it is on. When the user turned the
// switch, it also carries the time over at the host tempo: off sets the free time to the length of
// the division, on picks the division nearest to the free time. A change of the switch's parameter
// by any other route (preset, session restore, automation) only swaps the knobs, so the times
// that route brought stay as they are. Nothing is converted before the host has told a tempo or
// while the preset manager's load dialog starts.
std::function<void()> createHideSyncLambda(SwitchButton& syncSwitch, juce::Slider* freeTimeKnob,
                                           juce::Slider* syncedKnob, juce::AudioProcessorValueTreeState* state,
                                           PresetManager* presetManager);
} // namespace quorin
