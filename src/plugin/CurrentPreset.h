#pragma once

#include <string>

// The preset the plug-in instance counts as current: kept by the instance, so that a window closed
// and opened again shows it and steps from it. Used on the message thread only.
struct CurrentPreset
{
    // The preset's file; empty when none of the list is current.
    std::string path;
    // Display name of the preset last read or written.
    std::string label = "Default";
};
