#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// Whether windows can be opened: tests of real windows need a display (run them under xvfb-run)
// and are skipped without one.
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace test
