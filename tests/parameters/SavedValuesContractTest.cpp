// Sessions and preset files name each parameter by its id and keep its value; a preset keeps it
// normalised to 0..1, and a session keeps a choice as its index. Hosts know a parameter by its place
// in the list as well (an LV2 port, a host's automation of a plug-in it lists by index) and show it
// by its name. All of that stays readable only while every id, range, default, place, name and
// choice stays as it was when the files were saved. The file beside this test records, for every
// host parameter in host order: its id, its default and the plain value at five normalised
// positions (as the build that wrote the first sessions had them), then its name and, for a choice,
// its choices in order. A build that would read those files differently fails here.
//
// One line per parameter: "id default v0 v0.25 v0.5 v0.75 v1", then a tab and the name, then a tab
// before each choice.
//
// To record the file again after a deliberate, migrated change of a parameter, run this test with
// VORNALT_RECORD_PARAMETER_CONTRACT set to the file's path.

#include "plugin/ParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr float positions[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

struct ContractEntry
{
    std::string values; // id, default, then the plain value at each position
    std::string name;
    std::vector<std::string> choices;
};

struct Contract
{
    std::vector<std::string> hostOrder; // ids
    std::map<std::string, ContractEntry> entries;
};

// Id, default, then the plain value at each position, as exact decimal floats.
std::string valuesOf(const juce::RangedAudioParameter& parameter)
{
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << std::setprecision(9) << parameter.getParameterID().toStdString() << ' '
         << parameter.convertFrom0to1(parameter.getDefaultValue());
    for (const auto position : positions)
        line << ' ' << parameter.convertFrom0to1(position);
    return line.str();
}

Contract contractOfThisBuild()
{
    test::TestProcessor processor(quorin::createParameterLayout(), "quorinVornaltParameters");
    Contract contract;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
        {
            ADD_FAILURE() << "a parameter without an id or a range";
            continue;
        }

        ContractEntry entry{valuesOf(*ranged), ranged->getName(1024).toStdString(), {}};
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged))
            for (const auto& text : choice->choices)
                entry.choices.push_back(text.toStdString());

        const auto id = ranged->getParameterID().toStdString();
        contract.hostOrder.push_back(id);
        contract.entries[id] = std::move(entry);
    }
    return contract;
}

std::string lineOf(const ContractEntry& entry)
{
    auto line = entry.values + '\t' + entry.name;
    for (const auto& choice : entry.choices)
        line += '\t' + choice;
    return line;
}

ContractEntry entryOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream text(line);
    for (std::string field; std::getline(text, field, '\t');)
        fields.push_back(field);
    fields.resize(std::max<size_t>(fields.size(), 2));
    return {fields[0], fields[1], {fields.begin() + 2, fields.end()}};
}

std::string contractPath()
{
    return std::string(VORNALT_TEST_DATA_DIR) + "/parameter-contract.txt";
}
} // namespace

TEST(SavedValuesContract, EveryParameterReadsSavedFilesAsTheBuildThatWroteThem)
{
    const auto built = contractOfThisBuild();

    if (const auto* recordTo = std::getenv("VORNALT_RECORD_PARAMETER_CONTRACT"))
    {
        std::ofstream out(recordTo);
        for (const auto& id : built.hostOrder)
            out << lineOf(built.entries.at(id)) << '\n';
        ASSERT_TRUE(out.good()) << recordTo;
        return;
    }

    std::ifstream in(contractPath());
    ASSERT_TRUE(in) << contractPath();
    Contract recorded;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty())
            continue;
        auto entry = entryOf(line);
        const auto id = entry.values.substr(0, entry.values.find(' '));
        recorded.hostOrder.push_back(id);
        recorded.entries[id] = std::move(entry);
    }

    for (const auto& [id, entry] : recorded.entries)
    {
        const auto found = built.entries.find(id);
        if (found == built.entries.end())
        {
            ADD_FAILURE() << "a saved parameter is gone: " << id;
            continue;
        }
        EXPECT_EQ(found->second.values, entry.values) << "id, default, value at 0, 0.25, 0.5, 0.75, 1";
        EXPECT_EQ(found->second.name, entry.name) << "the name of " << id;
        EXPECT_EQ(found->second.choices, entry.choices) << "the choices of " << id << ", in order";
    }
    for (const auto& id : built.hostOrder)
        EXPECT_EQ(recorded.entries.count(id), 1u) << "a new parameter, not in saved files yet: " << id;

    // Where the lists first part, if they do: one moved parameter moves every one behind it.
    const auto parting = std::mismatch(recorded.hostOrder.begin(), recorded.hostOrder.end(), built.hostOrder.begin(),
                                       built.hostOrder.end());
    if (parting.first != recorded.hostOrder.end() || parting.second != built.hostOrder.end())
        ADD_FAILURE() << "the host order parts at index " << (parting.first - recorded.hostOrder.begin())
                      << ": recorded " << (parting.first != recorded.hostOrder.end() ? *parting.first : "(end)")
                      << ", this build " << (parting.second != built.hostOrder.end() ? *parting.second : "(end)");
}
