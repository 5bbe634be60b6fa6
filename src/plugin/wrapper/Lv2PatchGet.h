#pragma once

// JUCE's LV2 wrapper ignores a host's patch:Get. A patch:Get for the plug-in asks
// for the value of one parameter (patch:property) or, without a property, of
// every parameter. The mended wrapper (cmake/wrapper-mends/juce_LV2_Client.patch)
// reads each input event with PatchGetReader and marks what was asked for, so
// that the same run reports those values with patch:Set, as it reports any
// change. A host that shows the values reported, or asks after restoring a
// session, is back in step with the plug-in.

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <cstddef>
#include <cstdint>
#include <map>

namespace juce
{
// The wrapper's cache of parameter changes (juce_FlagCache.h, which has no
// include guard: the wrapper includes it before this header).
template<size_t requiredFlagBitsPerItem>
class FlaggedFloatCache;
} // namespace juce

namespace quorin::wrapper::lv2
{
// What a patch:Get asked of the plug-in.
struct PatchGetRequest
{
    enum class Kind
    {
        none,
        oneParameter,
        everyParameter
    };

    Kind kind = Kind::none;
    LV2_URID parameter = 0;

    // Sets `changedBit` in the wrapper's cache of parameter changes for the
    // parameters asked for, found by their URID in `indexOfParameter`. On the
    // audio thread: flags only, nothing allocated.
    void markRequested(const std::map<LV2_URID, size_t>& indexOfParameter, juce::FlaggedFloatCache<3>& changes,
                       std::uint32_t changedBit) const noexcept;
};

class PatchGetReader
{
public:
    // Maps the URIs it needs, when the instance is made (hosts may lock or
    // allocate in their map).
    PatchGetReader(const LV2_URID_Map& map, const char* pluginUri);

    // Of an event that lies whole within its sequence, its properties within it
    // (as InputEvents hands them on); a subject or property too short for a URID
    // asks for nothing.
    PatchGetRequest read(const LV2_Atom_Event& event) const noexcept;

private:
    LV2_URID atomObject, atomUrid, patchGet, patchSubject, patchProperty, plugin;
};
} // namespace quorin::wrapper::lv2
