#include "plugin/wrapper/Lv2InputEvents.h"

#include <algorithm>

namespace quorin::wrapper::lv2
{
std::size_t smallestEventBuffer(int numParameters)
{
    // JUCE's figures: the bytes of one patch:Set, and room for the sequence's
    // header and other messages.
    constexpr std::size_t patchSetSize = 72;
    constexpr std::size_t furtherRoom = 8192;
    return static_cast<std::size_t>(std::max(numParameters, 0)) * patchSetSize + furtherRoom;
}

InputEvents::InputEvents(const LV2_URID_Map& map, std::size_t announcedBufferSize, int numParameters)
    : bufferSize(announcedBufferSize > 0 ? announcedBufferSize : smallestEventBuffer(numParameters))
    , atomObject(map.map(map.handle, LV2_ATOM__Object))
    , atomBlank(map.map(map.handle, LV2_ATOM__Blank))
    , atomUrid(map.map(map.handle, LV2_ATOM__URID))
{
}

std::size_t InputEvents::heldSizeOf(const LV2_Atom_Sequence& sequence) const noexcept
{
    if (bufferSize < sizeof(LV2_Atom_Sequence))
        return 0;
    const auto size = std::min<std::size_t>(sequence.atom.size, bufferSize - sizeof(LV2_Atom));
    return size >= sizeof(LV2_Atom_Sequence_Body) ? size : 0;
}

bool InputEvents::isWhole(const LV2_Atom& atom) const noexcept
{
    if (atom.type != atomObject && atom.type != atomBlank)
        return isWholeUrid(atom);
    if (atom.size < sizeof(LV2_Atom_Object_Body))
        return false;

    // The properties, each padded to 64 bits, must fill the object: a rest too
    // short for a property would be read as one.
    const auto* body = reinterpret_cast<const std::uint8_t*>(&atom + 1);
    for (std::size_t offset = sizeof(LV2_Atom_Object_Body); offset < atom.size;)
    {
        if (atom.size - offset < sizeof(LV2_Atom_Property_Body))
            return false;
        const auto& property = *reinterpret_cast<const LV2_Atom_Property_Body*>(body + offset);
        const auto propertySize = sizeof(LV2_Atom_Property_Body) + property.value.size;
        if (propertySize > atom.size - offset || !isWholeUrid(property.value))
            return false;
        offset += lv2_atom_pad_size(static_cast<std::uint32_t>(propertySize));
    }
    return true;
}
} // namespace quorin::wrapper::lv2
