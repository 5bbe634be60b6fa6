// The built LV2 bundle's description, as hosts read it: its Turtle files, what lilv (the library
// behind jalv, Ardour, Carla and lv2info) makes of them, and the LV2 schemas' verdict on them.

#include "PluginHost.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/presets/presets.h>

#include <string>
#include <vector>

namespace
{
juce::File bundleFile(const char* name)
{
    return juce::File(host::bundlePath(host::Format::lv2)).getChildFile(name);
}

// The built bundle loaded into a lilv world of its own, with LV2's core vocabulary (where the plug-in
// classes are defined) and nothing else: no other copy of the plug-in on the machine can answer.
class BundleDescription
{
public:
    BundleDescription()
    {
        for (const auto& bundle : {juce::File(VORNALT_LV2_SCHEMA_DIR).getChildFile("core.lv2"),
                                   juce::File(host::bundlePath(host::Format::lv2))})
        {
            LilvNode* uri = lilv_new_file_uri(world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
            lilv_world_load_bundle(world, uri);
            lilv_node_free(uri);
        }
        lilv_world_load_specifications(world);
        lilv_world_load_plugin_classes(world);

        LilvNode* uri = lilv_new_uri(world, VORNALT_LV2_URI);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
    }

    ~BundleDescription() { lilv_world_free(world); }

    BundleDescription(const BundleDescription&) = delete;
    BundleDescription& operator=(const BundleDescription&) = delete;

    LilvWorld* const world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
};

// Takes a node lilv hands over (null for none) as text.
std::string take(LilvNode* node)
{
    std::string text = node != nullptr ? lilv_node_as_string(node) : "";
    lilv_node_free(node);
    return text;
}

// The label of every preset the bundle offers for the plug-in, as a host's preset menu lists them.
std::vector<std::string> presetLabels(BundleDescription& description)
{
    LilvNode* presetClass = lilv_new_uri(description.world, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(description.world, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related(description.plugin, presetClass);

    std::vector<std::string> labels;
    LILV_FOREACH(nodes, i, presets)
    {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        lilv_world_load_resource(description.world, preset);
        labels.push_back(take(lilv_world_get(description.world, preset, label, nullptr)));
    }

    lilv_nodes_free(presets);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return labels;
}
} // namespace

// A preset a user can pick has a name and does what it says. The plug-in's only program has no name
// and holds nothing, so the bundle lists no preset: no empty entry in a host's preset menu.
TEST(Lv2Bundle, ListsNoPresetWithoutAName)
{
    BundleDescription description;
    ASSERT_NE(description.plugin, nullptr);

    const auto labels = presetLabels(description);
    for (const auto& label : labels)
        EXPECT_FALSE(label.empty()) << "a preset without a name";
    EXPECT_TRUE(labels.empty()) << "the single unnamed program is listed as a preset";

    const auto manifest = bundleFile("manifest.ttl").loadFileAsString();
    ASSERT_TRUE(manifest.contains(VORNALT_LV2_URI));
    EXPECT_FALSE(manifest.contains("pset:Preset"));
    EXPECT_FALSE(manifest.contains("rdfs:label \"\""));
}

// Hosts file plug-ins by class: ours is a modulation effect. The author has no address; an empty
// one resolves to the description file itself, which lv2info showed as the author's email.
TEST(Lv2Bundle, DescribesAModulationEffectWithItsAuthorAndNoAddress)
{
    BundleDescription description;
    ASSERT_NE(description.plugin, nullptr);

    const auto* pluginClass = lilv_plugin_get_class(description.plugin);
    ASSERT_NE(pluginClass, nullptr);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(pluginClass)), LILV_NS_LV2 "ModulatorPlugin");

    EXPECT_EQ(take(lilv_plugin_get_name(description.plugin)), "Vornalt 2");
    EXPECT_EQ(take(lilv_plugin_get_author_name(description.plugin)), "Quorin Audio");
    EXPECT_EQ(take(lilv_plugin_get_author_homepage(description.plugin)), "https://quorin-audio.example");
    EXPECT_EQ(take(lilv_plugin_get_author_email(description.plugin)), "");

    EXPECT_FALSE(bundleFile("dsp.ttl").loadFileAsString().contains("foaf:mbox <>"));
}

// sord_validate checks every statement against the LV2 schemas (domains, ranges, types). One kind
// of finding stays, knowingly: the parameters' switches and choices carry lv2:portProperty
// (lv2:toggled, lv2:enumeration), which the schema defines for ports only, but which hosts read on
// parameters too (JUCE's LV2 host shows them as switches and menus). Anything else fails.
TEST(Lv2Bundle, PassesTheLv2SchemaCheck)
{
    juce::StringArray command{"sord_validate"};
    for (const auto& schema : juce::File(VORNALT_LV2_SCHEMA_DIR)
                                  .findChildFiles(juce::File::findFiles, true, "*.ttl", juce::File::FollowSymlinks::no))
        command.add(schema.getFullPathName());
    for (const auto* name : {"manifest.ttl", "dsp.ttl", "ui.ttl"})
        command.add(bundleFile(name).getFullPathName());

    juce::ChildProcess validator;
    ASSERT_TRUE(validator.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        << "sord_validate is missing (scripts/setup.sh installs it)";
    const auto output = validator.readAllProcessOutput();
    ASSERT_TRUE(validator.waitForProcessToFinish(60000));
    ASSERT_TRUE(output.contains("Found ")) << output;

    // Each finding is a line "error: what", then the statement's subject, predicate and object.
    std::vector<juce::StringArray> findings;
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith("error: ") || line.startsWith("warning: "))
            findings.push_back(juce::StringArray(line));
        else if (!findings.empty() && line.startsWith(" "))
            findings.back().add(line.trim());

    const juce::String parameterPrefix = juce::String(VORNALT_LV2_URI) + ":";
    for (const auto& finding : findings)
    {
        const bool isPortPropertyOnParameter =
            finding.size() == 4 && finding[0] == "error: Subject not in domain <" LILV_NS_LV2 "Port>" &&
            finding[1].startsWith(parameterPrefix) && finding[2] == LILV_NS_LV2 "portProperty";
        if (!isPortPropertyOnParameter)
            ADD_FAILURE() << finding.joinIntoString("\n");
    }
    // Every finding the tool counts was read above.
    const auto counted = output.fromFirstOccurrenceOf("Found ", false, false).getIntValue();
    EXPECT_EQ(counted, static_cast<int>(findings.size())) << output;
}
