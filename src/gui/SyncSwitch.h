#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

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
} // namespace quorin
