// The built LV2 bundle's description, as hosts read it: its Turtle files, what lilv (the library
// behind jalv, Ardour, Carla and lv2info) makes of them, and the LV2 schemas' verdict on them.

#include "PluginHost.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/ui/ui.h>

#include <algorithm>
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
// Whether a bundle describes an LV2 vocabulary rather than plug-ins: its manifest declares a
// specification (core.lv2, atom.lv2, ...) or an ontology (schemas.lv2: RDF, OWL, DOAP, FOAF, ...).
bool describesAVocabulary(const juce::File& bundle)
{
    LilvWorld* world = lilv_world_new();
    LilvNode* bundleUri = lilv_new_file_uri(world, nullptr, (bundle.getFullPathName() + "/").toRawUTF8());
    lilv_world_load_bundle(world, bundleUri);

    LilvNode* type = lilv_new_uri(world, LILV_NS_RDF "type");
    bool isVocabulary = false;
    for (const auto* kind : {LV2_CORE__Specification, LILV_NS_OWL "Ontology"})
    {
        LilvNode* kindUri = lilv_new_uri(world, kind);
        isVocabulary = isVocabulary || lilv_world_ask(world, nullptr, type, kindUri);
        lilv_node_free(kindUri);
    }

    lilv_node_free(type);
    lilv_node_free(bundleUri);
    lilv_world_free(world);
    return isVocabulary;
}

// The Turtle files of the LV2 vocabularies installed in an LV2 folder, in a fixed order. The
// folder's other bundles (plug-ins of other makers) are left out.
juce::StringArray vocabularyFiles(const juce::File& lv2Folder)
{
    auto bundles = lv2Folder.findChildFiles(juce::File::findDirectories, false, "*.lv2");
    bundles.sort();
    juce::StringArray files;
    for (const auto& bundle : bundles)
    {
        if (!describesAVocabulary(bundle))
            continue;
        auto turtle = bundle.findChildFiles(juce::File::findFiles, true, "*.ttl", juce::File::FollowSymlinks::no);
        turtle.sort();
        for (const auto& file : turtle)
            files.add(file.getFullPathName());
    }
    return files;
}

// sord_validate's findings on the files: each a line "error: what" (or "warning: what"), then the
// statement's subject, predicate and object.
std::vector<juce::StringArray> validatorFindings(const juce::StringArray& files)
{
    juce::StringArray command{"sord_validate"};
    command.addArray(files);
    juce::ChildProcess validator;
    if (!validator.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "sord_validate is missing (scripts/setup.sh installs it)";
        return {};
    }
    const auto output = validator.readAllProcessOutput();
    EXPECT_TRUE(validator.waitForProcessToFinish(60000));
    EXPECT_TRUE(output.contains("Found ")) << output;

    std::vector<juce::StringArray> findings;
    for (const auto& line : juce::StringArray::fromLines(output))
        if (line.startsWith("error: ") || line.startsWith("warning: "))
            findings.push_back(juce::StringArray(line));
        else if (!findings.empty() && line.startsWith(" "))
            findings.back().add(line.trim());

    // Every finding the tool counts was read.
    const auto counted = output.fromFirstOccurrenceOf("Found ", false, false).getIntValue();
    EXPECT_EQ(counted, static_cast<int>(findings.size())) << output;
    return findings;
}

// The schema check of a bundle's description: the findings sord_validate makes once the bundle's
// files join the installed LV2 vocabularies, beyond those it makes on the vocabularies alone (with
// Debian's there are none).
std::vector<juce::StringArray> findingsAbout(const juce::File& bundle)
{
    const auto vocabularies = vocabularyFiles(juce::File(VORNALT_LV2_SCHEMA_DIR));
    auto withBundle = vocabularies;
    for (const auto* name : {"manifest.ttl", "dsp.ttl", "ui.ttl"})
        withBundle.add(bundle.getChildFile(name).getFullPathName());

    auto findings = validatorFindings(withBundle);
    for (const auto& theirs : validatorFindings(vocabularies))
    {
        const auto same = std::find(findings.begin(), findings.end(), theirs);
        if (same != findings.end())
            findings.erase(same);
    }
    return findings;
}

// The one kind of finding the bundle carries knowingly (see PassesTheLv2SchemaCheck).
bool isPortPropertyOnParameter(const juce::StringArray& finding)
{
    const juce::String parameterPrefix = juce::String(VORNALT_LV2_URI) + ":";
    return finding.size() == 4 && finding[0] == "error: Subject not in domain <" LILV_NS_LV2 "Port>" &&
           finding[1].startsWith(parameterPrefix) && finding[2] == LILV_NS_LV2 "portProperty";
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
// parameters too (JUCE's LV2 host shows them as switches and menus). Anything else fails. Other
// makers' plug-ins installed beside the vocabularies are not ours to judge.
TEST(Lv2Bundle, PassesTheLv2SchemaCheck)
{
    for (const auto& finding : findingsAbout(juce::File(host::bundlePath(host::Format::lv2))))
        if (!isPortPropertyOnParameter(finding))
            ADD_FAILURE() << finding.joinIntoString("\n");
}

// The check still fails on our own files: a copy of the bundle, each time with one more statement
// that breaks the vocabularies' rules (the kinds of finding other plug-ins' bundles carry), gives
// that finding and no other beside the accepted kind.
TEST(Lv2Bundle, SchemaCheckFindsFaultsInOurOwnFiles)
{
    const juce::String ui = VORNALT_LV2_URI ":UI";
    struct Case
    {
        const char* what;
        const char* file;
        juce::String statement;
        juce::String finding;
    };
    const Case cases[] = {
        {"a feature the UI requires that is no feature", "ui.ttl",
         "<" + ui +
             "> <" LV2_CORE__requiredFeature "> <" LV2_UI_PREFIX "makeResident"
             "> .",
         "error: Object not in range <" LV2_CORE__Feature ">"},
        {"a maintainer of something that is no project", "ui.ttl",
         "<" + ui + "> <" LILV_NS_DOAP "maintainer> [ <" LILV_NS_FOAF "name> \"Quorin Audio\" ] .",
         "error: Subject not in domain <" LILV_NS_DOAP "Project>"},
        {"a port size that is no number, on a blank node", "dsp.ttl",
         "[] <" LV2_RESIZE_PORT__minimumSize "> \"large\" .",
         "error: Object not in range <http://www.w3.org/2001/XMLSchema#nonNegativeInteger>"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const juce::TemporaryFile copy;
        ASSERT_TRUE(juce::File(host::bundlePath(host::Format::lv2)).copyDirectoryTo(copy.getFile()));
        const auto doctored = copy.getFile().getChildFile(c.file);
        ASSERT_TRUE(doctored.appendText("\n" + c.statement + "\n"));

        std::vector<juce::StringArray> faults;
        for (const auto& finding : findingsAbout(copy.getFile()))
            if (!isPortPropertyOnParameter(finding))
                faults.push_back(finding);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0][0], c.finding) << faults[0].joinIntoString("\n");
    }
}

// Another maker's plug-in bundle beside the vocabularies (Debian's calf-plugins installs one into
// the same folder) is left out of the check; the vocabularies are read.
TEST(Lv2Bundle, SchemaCheckReadsTheVocabulariesAndNoOtherPlugIn)
{
    const juce::TemporaryFile folder;
    const auto lv2Folder = folder.getFile();
    ASSERT_TRUE(lv2Folder.createDirectory());
    const auto schemas = juce::File(VORNALT_LV2_SCHEMA_DIR);
    for (const auto* name : {"core.lv2", "schemas.lv2", "ui.lv2"})
        ASSERT_TRUE(schemas.getChildFile(name).copyDirectoryTo(lv2Folder.getChildFile(name)));
    ASSERT_TRUE(juce::File(host::bundlePath(host::Format::lv2)).copyDirectoryTo(lv2Folder.getChildFile("other.lv2")));

    const auto files = vocabularyFiles(lv2Folder);
    EXPECT_TRUE(files.contains(lv2Folder.getChildFile("core.lv2/lv2core.ttl").getFullPathName()));
    EXPECT_TRUE(files.contains(lv2Folder.getChildFile("schemas.lv2/rdfs.ttl").getFullPathName()));
    EXPECT_TRUE(files.contains(lv2Folder.getChildFile("ui.lv2/ui.ttl").getFullPathName()));
    for (const auto& file : files)
        EXPECT_FALSE(juce::File(file).isAChildOf(lv2Folder.getChildFile("other.lv2"))) << file;
}
