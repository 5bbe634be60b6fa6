#include "gui/SyncSwitch.h"

#include "gui/SharedUntilShutdown.h"
#include "gui/VectorArt.h"

#include <BinaryData.h>

namespace quorin
{
SyncSwitch::Drawables::Drawables()
    : mMetronomeOn(vector_art::makeRecoloured(BinaryData::sync_svg, sync_icon_on_old, syncIconOn))
    , mMetronomeOff(vector_art::makeRecoloured(BinaryData::sync_svg, sync_icon_on_old, syncIconOff))
{
}

void SyncSwitch::loadDrawables()
{
    getDrawables();
}

const SyncSwitch::Drawables& SyncSwitch::getDrawables()
{
    return afw::gui::SharedUntilShutdown<Drawables>::get();
}
} // namespace quorin
