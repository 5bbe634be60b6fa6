#pragma once

#include <string>
#include <vector>

// The preset the plug-in instance counts as current: kept by the instance, so that a window closed
// and opened again shows it and steps from it. Used on the message thread only.
struct CurrentPreset
{
    // The preset's file; empty when none of the list is current.
    std::string path;
    // Display name of the preset last read or written.
    std::string label = "Default";
    // Full paths of the presets the last scan found, kept so that the scan of a window opened
    // again can tell whether the preset's file has left the folder since.
    std::vector<std::string> list;
    // Once the preset's file has left the folder (renamed or deleted), the last list that held it:
    // previous and next go on from its neighbours there. Empty otherwise.
    std::vector<std::string> listItLeft;
};
