/*
 * Holds each background picture in a struct handed out through SharedUntilShutdown, so every
 * caller gets the same Picture.
 */
#include "editor/EditorArt.h"

#include "gui/SharedUntilShutdown.h"

#include <BinaryData.h>

namespace quorin::editor_art
{
namespace
{
struct WindowPicture
{
    // The window art from smallest to largest: quarter, half and full size, each from PNG data
    // built into the binary.
    Picture picture{{
        Picture::fromPng(BinaryData::bgFullQuarter_png, BinaryData::bgFullQuarter_pngSize),
        Picture::fromPng(BinaryData::bgFullHalf_png, BinaryData::bgFullHalf_pngSize),
        Picture::fromPng(BinaryData::bgFull_png, BinaryData::bgFull_pngSize),
    }};
};

struct ActiveTabPicture
{
    Picture picture{{Picture::fromPng(BinaryData::bgTabActive_png, BinaryData::bgTabActive_pngSize)}};
};
} // namespace

Picture& window()
{
    return afw::gui::SharedUntilShutdown<WindowPicture>::get().picture;
}

Picture& activeTab()
{
    return afw::gui::SharedUntilShutdown<ActiveTabPicture>::get().picture;
}
} // namespace quorin::editor_art
