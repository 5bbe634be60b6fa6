#pragma once

#include "plugin/PresetManager.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace test
{
// Points the user's data folder, and with it the plug-in's preset folder, at a fresh temporary
// folder while it lives, so that an editor under test neither reads nor writes the presets of
// whoever runs the tests.
class TemporaryDataHome
{
public:
    TemporaryDataHome()
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("vornalt-data-home-" + juce::Uuid().toString()))
    {
        if (const char* value = std::getenv("XDG_DATA_HOME"))
            previous = value;
        root.createDirectory();
        setenv("XDG_DATA_HOME", root.getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryDataHome()
    {
        if (previous)
            setenv("XDG_DATA_HOME", previous->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        root.deleteRecursively();
    }

    // The folder the editor's preset manager scans (it need not exist).
    juce::File presetFolder() const { return PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2"); }

    const juce::File root;

private:
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE(TemporaryDataHome)
};
} // namespace test
