#pragma once

#include "parameters/Descriptors.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace afw::parameters
{
// A parameter's position in one of its group's three lists (sliders, switches, choices). The list is
// part of the type, and a position is only ever made explicitly, so code that asks for a change
// states which list it means.
template<typename List>
struct ListPosition
{
    constexpr explicit ListPosition(size_t positionInList) noexcept
        : index(positionInList)
    {
    }

    size_t index;
};

using SliderPosition = ListPosition<struct SliderList>;
using SwitchPosition = ListPosition<struct SwitchList>;
using ChoicePosition = ListPosition<struct ChoiceList>;

namespace detail
{
// Not constexpr on purpose: reached while a position is worked out at compile time, it stops the
// build, so a position can only be asked for by an id the book holds.
inline void idIsNotInTheBook() noexcept
{
    jassertfalse;
}

template<size_t N>
constexpr size_t positionOf(const std::array<std::string_view, N>& ids, std::string_view id) noexcept
{
    for (size_t position = 0; position < N; ++position)
        if (ids[position] == id)
            return position;

    idIsNotInTheBook();
    return N;
}
} // namespace detail

// The ids a group holds at each position of its three lists, in position order: the one table by
// which audio-side code finds a group's parameters. Code asks for a position by id, at compile time
// (`constexpr auto speed = MainTab::positions.slider("speed");`), so a position and the parameter it
// names cannot part; whether the book matches the group's records is checked by misplacedIds.
template<size_t NumSliders, size_t NumSwitches, size_t NumChoices>
struct PositionBook
{
    std::array<std::string_view, NumSliders> sliders;
    std::array<std::string_view, NumSwitches> switches;
    std::array<std::string_view, NumChoices> choices;

    constexpr SliderPosition slider(std::string_view id) const noexcept
    {
        return SliderPosition{detail::positionOf(sliders, id)};
    }

    constexpr SwitchPosition switchAt(std::string_view id) const noexcept
    {
        return SwitchPosition{detail::positionOf(switches, id)};
    }

    constexpr ChoicePosition choice(std::string_view id) const noexcept
    {
        return ChoicePosition{detail::positionOf(choices, id)};
    }
};

namespace detail
{
template<size_t N, typename Record>
void addMisplaced(juce::StringArray& misplaced, const char* listName, const std::array<std::string_view, N>& book,
                  const std::vector<Record>& records)
{
    if (records.size() != N)
        misplaced.add(juce::String(listName) + ": the book has " + juce::String(N) + " positions, the group " +
                      juce::String(records.size()));

    for (size_t position = 0; position < std::min(N, records.size()); ++position)
    {
        const juce::String expected(book[position].data(), book[position].size());
        if (records[position].id != expected)
            misplaced.add(juce::String(listName) + " " + juce::String(position) + ": the book says \"" + expected +
                          "\", the group holds \"" + records[position].id + "\"");
    }
}
} // namespace detail

// Every position at which `book` and `group` disagree, one line each; empty when the book is the
// group's. Also reports a list whose length differs from the book's.
template<size_t NumSliders, size_t NumSwitches, size_t NumChoices>
juce::StringArray misplacedIds(const PositionBook<NumSliders, NumSwitches, NumChoices>& book,
                               const ProcessorDescriptor& group)
{
    juce::StringArray misplaced;
    detail::addMisplaced(misplaced, "slider", book.sliders, group.sliders);
    detail::addMisplaced(misplaced, "switch", book.switches, group.booleans);
    detail::addMisplaced(misplaced, "choice", book.choices, group.comboBoxes);
    return misplaced;
}
} // namespace afw::parameters
