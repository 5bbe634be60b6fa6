#include "parameters/GroupPositions.h"

#include "parameters/Config.h"

#include <gtest/gtest.h>

namespace
{
namespace groups = quorin::ConfigurationDescriptor;
using afw::parameters::misplacedIds;
using afw::parameters::PositionBook;

template<typename Book>
void expectBookOfGroup(const Book& book, const afw::parameters::ProcessorDescriptor& group, const char* name)
{
    const auto misplaced = misplacedIds(book, group);
    EXPECT_TRUE(misplaced.isEmpty()) << name << ":\n" << misplaced.joinIntoString("\n");
}

// The audio side finds parameters by the positions its groups' books give: each book must hold, at
// every position, the id of the record the group keeps there.
TEST(GroupPositions, EveryBookHoldsItsGroupsIds)
{
    expectBookOfGroup(groups::MainTab::positions, groups::mainTab, "MainTab");
    expectBookOfGroup(groups::MidBar::positions, groups::midBar, "MidBar");
    expectBookOfGroup(groups::Sidechain::positions, groups::sidechain, "Sidechain");
    expectBookOfGroup(groups::Detune::positions, groups::detune, "Detune");
    expectBookOfGroup(groups::SidechainDetune::positions, groups::sidechain_detune, "SidechainDetune");
}

// A book in which two entries changed places, as a slip of the hand would leave it, would route one
// knob to the other's module: the check names both positions.
TEST(GroupPositions, ABookThatNamesAnotherParameterIsCaught)
{
    constexpr PositionBook<7, 0, 0> swapped{{"input", "output", "mix", "color", "saturation", "pull", "speed"}, {}, {}};
    EXPECT_EQ(misplacedIds(swapped, groups::mainTab),
              juce::StringArray({R"(slider 1: the book says "output", the group holds "mix")",
                                 R"(slider 2: the book says "mix", the group holds "output")"}));

    // A book that lost a position: everything behind it would name the next parameter along.
    constexpr PositionBook<8, 11, 1> shortOfOne{
        {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"},
        {"doubler", "detune", "sidechainDetune", "sidechain", "WowBypass", "ShakeBypass", "HissBypass", "SquealBypass",
         "HarmBypass", "MagnetBypass", "ResonatorBypass"},
        {"oversampling"}};
    EXPECT_EQ(misplacedIds(shortOfOne, groups::midBar),
              juce::StringArray({"switch: the book has 11 positions, the group 12"}));
}
} // namespace
