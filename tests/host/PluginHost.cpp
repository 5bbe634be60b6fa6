#include "PluginHost.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

#include <link.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host
{
namespace
{
namespace fs = std::filesystem;

// The plug-in binary inside a bundle: the one shared object it holds.
std::optional<fs::path> binaryInBundle(const juce::String& bundle)
{
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(bundle.toStdString(), error))
        if (entry.is_regular_file() && entry.path().extension() == ".so")
            return entry.path();
    return std::nullopt;
}

// Every shared object the process has mapped whose file name is `fileName`.
std::vector<fs::path> mappedObjectsNamed(const std::string& fileName)
{
    struct Search
    {
        const std::string& name;
        std::vector<fs::path> found;
    } search{fileName, {}};

    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data)
        {
            auto& s = *static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && fs::path(info->dlpi_name).filename() == s.name)
                s.found.emplace_back(info->dlpi_name);
            return 0;
        },
        &search);
    return search.found;
}

// Empty when the process runs the plug-in binary of the bundle just built and no other copy of it;
// otherwise what it runs instead.
std::string checkLoadedBinary(const juce::String& bundle)
{
    const auto expected = binaryInBundle(bundle);
    if (!expected)
        return "no plug-in binary in " + bundle.toStdString();

    std::string problem;
    bool expectedIsLoaded = false;
    for (const auto& loaded : mappedObjectsNamed(expected->filename().string()))
    {
        std::error_code error;
        if (fs::equivalent(loaded, *expected, error))
            expectedIsLoaded = true;
        else
            problem += " " + loaded.string();
    }

    if (!problem.empty())
        return "another copy of the plug-in is loaded:" + problem + " (expected " + expected->string() +
               "; remove the installed copy or rebuild)";
    if (!expectedIsLoaded)
        return "the plug-in binary " + expected->string() + " is not loaded";
    return {};
}

// JUCE's LV2 host loads every bundle under ~/.lv2 (and the system folders) when it is created, and
// lilv keeps the first bundle it finds for a URI: a copy installed in ~/.lv2 would shadow the bundle
// just built. The format is therefore created with HOME pointing at an empty folder, then the build
// folder is searched. (The host tests create instances from this thread only; the environment is
// changed while no plug-in is being created.)
std::unique_ptr<juce::AudioPluginInstance> loadBuiltLv2(double sampleRate, int blockSize)
{
    const auto emptyHome = juce::File::getSpecialLocation(juce::File::tempDirectory)
                               .getNonexistentChildFile("vornalt-host-home", {}, false);
    emptyHome.createDirectory();
    std::unique_ptr<juce::AudioPluginInstance> instance;
    {
        test::ScopedEnvironmentVariable home("HOME", emptyHome.getFullPathName().toStdString());
        juce::LV2PluginFormat format;
        const auto buildFolder = juce::File(bundlePath(Format::lv2)).getParentDirectory().getFullPathName();
        format.searchPathsForPlugins(juce::FileSearchPath(buildFolder), false, false);

        // Other plug-ins may be installed: ours is chosen by its URI.
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile(descriptions, VORNALT_LV2_URI);
        juce::String error;
        if (!descriptions.isEmpty())
            instance = format.createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
    }
    emptyHome.deleteRecursively();
    return instance;
}
} // namespace

juce::String bundlePath(Format format)
{
    return format == Format::vst3 ? VORNALT_VST3_BUNDLE : VORNALT_LV2_BUNDLE;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin(Format format, double sampleRate, int blockSize)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    if (format == Format::vst3)
    {
        juce::VST3PluginFormat vst3;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        vst3.findAllTypesForFile(descriptions, bundlePath(format));
        juce::String error;
        if (!descriptions.isEmpty())
            instance = vst3.createInstanceFromDescription(*descriptions[0], sampleRate, blockSize, error);
    }
    else
    {
        instance = loadBuiltLv2(sampleRate, blockSize);
    }

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not load " << bundlePath(format);
        return {};
    }

    if (const auto problem = checkLoadedBinary(bundlePath(format)); !problem.empty())
    {
        ADD_FAILURE() << problem;
        return {};
    }
    return instance;
}
// JUCE's VST3 wrapper numbers a parameter by the hash of its id; the LV2
// wrapper names it by a URI that ends in the id.
juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& plugin, Format format, const juce::String& id)
{
    const auto vst3Id = juce::String(static_cast<juce::uint32>(id.hashCode()) & 0x7fffffffu);
    for (auto* parameter : plugin.getParameters())
        if (const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
        {
            const auto hostedId = hosted->getParameterID();
            if (format == Format::vst3 ? hostedId == vst3Id : hostedId.fromLastOccurrenceOf(":", false, false) == id)
                return parameter;
        }
    return nullptr;
}

void apply(juce::AudioPluginInstance& plugin, Format format, const std::vector<test::ParameterSetting>& settings)
{
    for (const auto& setting : settings)
    {
        auto* parameter = findParameter(plugin, format, setting.id);
        ASSERT_NE(parameter, nullptr) << setting.id;
        parameter->setValue(setting.normalised);
    }
}
} // namespace host
