#pragma once

// The walk over the events a host hands JUCE's LV2 wrapper, called from the
// lines our patch adds to a copy of it (cmake/wrapper-mends/juce_LV2_Client.patch).

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>

namespace quorin::wrapper::lv2
{
// The smallest event buffer the plug-in's description asks a host for
// (rsz:minimumSize): room for a patch:Set of every parameter and more.
std::size_t smallestEventBuffer(int numParameters);

// JUCE's wrapper walked the input sequence as far as its size said, and read
// every event, object and property as far as theirs said: a sequence claiming
// more than its buffer holds, or an object or property claiming more than its
// event, had it read past the host's buffer. The walk hands on only events that
// lie wholly within the sequence, and of objects only those whose properties
// lie wholly within them, each URID a whole one; the sequence is taken as far
// as the buffer the host announced (LV2's sequence size option) or, without
// one, the smallest buffer the description asks for.
class InputEvents
{
public:
    // Maps the URIs it needs when the instance is made (hosts may lock or
    // allocate in their map). `announcedBufferSize` is 0 when the host
    // announced none.
    InputEvents(const LV2_URID_Map& map, std::size_t announcedBufferSize, int numParameters);

    // Calls `callback` with each whole event of `sequence`, in order; on the
    // audio thread, nothing allocated.
    template<typename Callback>
    void forEachWholeEvent(const LV2_Atom_Sequence& sequence, Callback&& callback) const
    {
        const auto* body = reinterpret_cast<const std::uint8_t*>(&sequence.body);
        const auto size = heldSizeOf(sequence);
        for (auto offset = sizeof(LV2_Atom_Sequence_Body); offset + sizeof(LV2_Atom_Event) <= size;)
        {
            const auto& event = *reinterpret_cast<const LV2_Atom_Event*>(body + offset);
            const auto eventSize = sizeof(LV2_Atom_Event) + event.body.size;
            // An event running past the end hides where any further one begins.
            if (eventSize > size - offset)
                return;
            if (isWhole(event.body))
                callback(&event);
            offset += lv2_atom_pad_size(static_cast<std::uint32_t>(eventSize));
        }
    }

    // Whether an atom (that lies wholly within what was handed over) is whole
    // inside: a URID of its full size, and an object whose properties and their
    // values lie within it, each URID among them whole. (Objects within objects
    // are left as they are: nothing reads them.)
    bool isWhole(const LV2_Atom& atom) const noexcept;

private:
    // What the sequence holds of its body, as far as its buffer goes; 0 when it
    // has no room for even the body's header.
    std::size_t heldSizeOf(const LV2_Atom_Sequence& sequence) const noexcept;
    bool isWholeUrid(const LV2_Atom& atom) const noexcept
    {
        return atom.type != atomUrid || atom.size >= sizeof(LV2_URID);
    }

    std::size_t bufferSize;
    LV2_URID atomObject, atomBlank, atomUrid;
};
} // namespace quorin::wrapper::lv2
