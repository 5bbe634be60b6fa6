#include "gui/OnOffSwitch.h"

#include "gui/SharedUntilShutdown.h"
#include "gui/VectorArt.h"

#include <BinaryData.h>

namespace quorin
{
// "ON" is stored gold and "OFF" grey, so the gold "ON" and the grey "OFF" keep the stored colours.
OnOffSwitch::Drawables::Drawables()
    : mOnGrey(vector_art::makeRecoloured(BinaryData::switch_on_svg, gold, grey))
    , mOnGold(vector_art::makeDrawable(BinaryData::switch_on_svg))
    , mOffGrey(vector_art::makeDrawable(BinaryData::switch_off_svg))
    , mOffGold(vector_art::makeRecoloured(BinaryData::switch_off_svg, grey, gold))
    , mSeparator(vector_art::makeDrawable(BinaryData::switch_seperator_svg))
{
}

const OnOffSwitch::Drawables& OnOffSwitch::getDrawables()
{
    return afw::gui::SharedUntilShutdown<Drawables>::get();
}
} // namespace quorin
