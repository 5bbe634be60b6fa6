/*
 * Turns an LV2 patch:Get event into a request for every parameter, for one parameter, or for
 * nothing, and then marks the requested parameters as changed in a flag cache. PatchGetReader maps
 * the URIs it needs once, at construction. Its read picks the request kind from the event's
 * subject and property. PatchGetRequest::markRequested then applies that request and skips any
 * URID that names no parameter.
 */
#include "plugin/wrapper/Lv2PatchGet.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_processors/utilities/juce_FlagCache.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

namespace quorin::wrapper::lv2
{
namespace
{
// The URID an atom holds, or null when it is of another type or too short for one.
const LV2_URID* uridIn(const LV2_Atom* atom, LV2_URID atomUrid) noexcept
{
    // The size is checked before the body is read, so a URID atom too short to hold a URID is
    // never dereferenced.
    if (atom == nullptr || atom->type != atomUrid || atom->size < sizeof(LV2_URID))
        return nullptr;
    return &reinterpret_cast<const LV2_Atom_URID*>(atom)->body;
}
} // namespace

void PatchGetRequest::markRequested(const std::map<LV2_URID, size_t>& indexOfParameter,
                                    juce::FlaggedFloatCache<3>& changes, std::uint32_t changedBit) const noexcept
{
    if (kind == Kind::everyParameter)
    {
        // Sets changedBit on every slot the cache holds.
        for (size_t index = 0; index < changes.size(); ++index)
            changes.setBits(index, changedBit);
    }
    else if (kind == Kind::oneParameter)
    {
        const auto found = indexOfParameter.find(parameter);
        // A property URID that maps to no parameter sets no bit.
        if (found != indexOfParameter.end())
            changes.setBits(found->second, changedBit);
    }
}

PatchGetReader::PatchGetReader(const LV2_URID_Map& map, const char* pluginUri)
    : atomObject(map.map(map.handle, LV2_ATOM__Object))
    , atomUrid(map.map(map.handle, LV2_ATOM__URID))
    , patchGet(map.map(map.handle, LV2_PATCH__Get))
    , patchSubject(map.map(map.handle, LV2_PATCH__subject))
    , patchProperty(map.map(map.handle, LV2_PATCH__property))
    , plugin(map.map(map.handle, pluginUri))
{
}

PatchGetRequest PatchGetReader::read(const LV2_Atom_Event& event) const noexcept
{
    // A non-object, or an object too short for its body header, yields a default-constructed
    // request.
    if (event.body.type != atomObject || event.body.size < sizeof(LV2_Atom_Object_Body))
        return {};

    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event.body);
    if (object->body.otype != patchGet)
        return {};

    const LV2_Atom* subject = nullptr;
    const LV2_Atom* property = nullptr;
    // The query leaves subject and property null when the object has no such key.
    LV2_Atom_Object_Query query[]{{patchSubject, &subject}, {patchProperty, &property}, LV2_ATOM_OBJECT_QUERY_END};
    lv2_atom_object_query(object, query);

    // Without a subject the request is for the plug-in itself.
    const auto* subjectUrid = uridIn(subject, atomUrid);
    // A subject that is present but is not a URID, or is another URID, means the request is meant
    // for something else.
    const auto forThePlugin = subject == nullptr || (subjectUrid != nullptr && *subjectUrid == plugin);
    if (!forThePlugin)
        return {};

    if (property == nullptr)
        return {PatchGetRequest::Kind::everyParameter, 0};
    if (const auto* propertyUrid = uridIn(property, atomUrid))
        return {PatchGetRequest::Kind::oneParameter, *propertyUrid};
    // A property that is present but is not a whole URID yields a default-constructed request.
    return {};
}
} // namespace quorin::wrapper::lv2
