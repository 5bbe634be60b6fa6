#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorin
{
// Art of the on/off switches of the tab panels (button style 4): the words "ON" and "OFF", each in
// gold and in grey, and the rule between them. The word of the current state is drawn gold.
class OnOffSwitch
{
public:
    static inline const juce::Colour gold{0xFFDFC15E};
    static inline const juce::Colour grey{0xFFE5E5E5};

    struct Drawables
    {
        Drawables();

        std::unique_ptr<juce::Drawable> mOnGrey, mOnGold, mOffGrey, mOffGold, mSeparator;
    };

    // Made on first use and kept, shared by every editor of the process until JUCE shuts down.
    static const Drawables& getDrawables();
};
} // namespace quorin
