// Sessions and preset files name each parameter by its id and keep its value; a preset keeps it
// normalised to 0..1. Both stay readable only while every id, range and default stays as it was
// when they were saved. The file beside this test records, for every host parameter of the build
// that wrote the first sessions, its default and the plain value at five normalised positions; a
// build that would read those files differently fails here.
//
// To record the file again after a deliberate, migrated change of a parameter, run this test with
// VORNALT_RECORD_PARAMETER_CONTRACT set to the file's path.

#include "support/PluginParameterLayout.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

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

// One line: id, default, then the plain value at each position, as exact decimal floats.
std::string contractLine(const juce::RangedAudioParameter& parameter)
{
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << std::setprecision(9) << parameter.getParameterID().toStdString() << ' '
         << parameter.convertFrom0to1(parameter.getDefaultValue());
    for (const auto position : positions)
        line << ' ' << parameter.convertFrom0to1(position);
    return line.str();
}

std::map<std::string, std::string> contractOfThisBuild(test::TestProcessor& processor)
{
    std::map<std::string, std::string> lines;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            lines[ranged->getParameterID().toStdString()] = contractLine(*ranged);
    return lines;
}

std::string contractPath()
{
    return std::string(VORNALT_TEST_DATA_DIR) + "/parameter-contract.txt";
}
} // namespace

TEST(SavedValuesContract, EveryIdRangeAndDefaultReadsSavedFilesAsTheBuildThatWroteThem)
{
    test::TestProcessor processor(test::makePluginParameterLayout(), "quorinVornaltParameters");
    const auto lines = contractOfThisBuild(processor);

    if (const auto* recordTo = std::getenv("VORNALT_RECORD_PARAMETER_CONTRACT"))
    {
        std::ofstream out(recordTo);
        for (const auto& [id, line] : lines)
            out << line << '\n';
        ASSERT_TRUE(out.good()) << recordTo;
        return;
    }

    std::ifstream in(contractPath());
    ASSERT_TRUE(in) << contractPath();
    std::map<std::string, std::string> recorded;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            recorded[line.substr(0, line.find(' '))] = line;

    for (const auto& [id, line] : recorded)
    {
        const auto found = lines.find(id);
        if (found == lines.end())
            ADD_FAILURE() << "a saved parameter is gone: " << id;
        else
            EXPECT_EQ(found->second, line) << "id, default, value at 0, 0.25, 0.5, 0.75, 1";
    }
    for (const auto& [id, line] : lines)
        EXPECT_TRUE(recorded.count(id) == 1) << "a new parameter, not in saved files yet: " << id;
}
