#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// Whether windows can be opened. Tests of real windows need a display and fail without one:
// scripts/test.sh runs them under xvfb-run.
inline bool hasDisplay()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

inline constexpr const char* noDisplayMessage = "no display: run the tests under xvfb-run -a";
} // namespace test
