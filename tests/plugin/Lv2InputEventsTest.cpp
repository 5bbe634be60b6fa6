// The LV2 wrapper's walk over a host's input events reads no further than the
// host's event buffer: the size the host announced or, without one, the
// smallest the plug-in's description asks for, whatever the sequence claims.
// The buffers here are exactly that long, so that AddressSanitizer fails a read
// past them.

#include "plugin/wrapper/Lv2InputEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
{
    auto& uris = *static_cast<std::vector<std::string>*>(handle);
    for (size_t index = 0; index < uris.size(); ++index)
        if (uris[index] == uri)
            return static_cast<LV2_URID>(index + 1);
    uris.emplace_back(uri);
    return static_cast<LV2_URID>(uris.size());
}

TEST(Lv2InputEvents, ASequenceIsReadNoFurtherThanTheHostsBuffer)
{
    constexpr int numParameters = 125;
    struct Case
    {
        const char* name;
        size_t announced;
        size_t bufferSize;
    };
    const Case cases[]{
        {"a size announced", 4096, 4096},
        {"no size announced", 0, quorin::wrapper::lv2::smallestEventBuffer(numParameters)},
    };
    for (const auto& [name, announced, bufferSize] : cases)
    {
        SCOPED_TRACE(name);
        std::vector<std::string> uris;
        const LV2_URID_Map map{&uris, mapUri};
        const quorin::wrapper::lv2::InputEvents events(map, announced, numParameters);

        // Events of no body, one every 16 bytes behind the sequence's headers, as far as the buffer
        // goes; the sequence claims 1 MB.
        std::vector<uint8_t> buffer(bufferSize, 0);
        LV2_Atom_Sequence header{};
        header.atom.size = 1 << 20;
        header.atom.type = mapUri(&uris, LV2_ATOM__Sequence);
        std::memcpy(buffer.data(), &header, sizeof(header));

        size_t seen = 0;
        events.forEachWholeEvent(*reinterpret_cast<const LV2_Atom_Sequence*>(buffer.data()),
                                 [&](const LV2_Atom_Event*) { ++seen; });
        EXPECT_EQ(seen, (bufferSize - sizeof(LV2_Atom_Sequence)) / sizeof(LV2_Atom_Event));
    }
}
} // namespace
