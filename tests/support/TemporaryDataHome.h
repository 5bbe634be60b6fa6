#pragma once

#include "plugin/PresetManager.h"
#include "support/ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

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
        , dataHome("XDG_DATA_HOME", root.getFullPathName().toStdString())
    {
        root.createDirectory();
    }

    ~TemporaryDataHome() { root.deleteRecursively(); }

    // The folder the editor's preset manager scans (it need not exist).
    juce::File presetFolder() const { return PresetManager::getPlatformPresetFolder("Quorin Audio", "Vornalt 2"); }

    const juce::File root;

private:
    const ScopedEnvironmentVariable dataHome;

    JUCE_DECLARE_NON_COPYABLE(TemporaryDataHome)
};
} // namespace test
