#pragma once

#include "editor/Picture.h"

// The editor's two background pictures, shared by every window of the process.
namespace quorin::editor_art
{
// The whole window, at the design size, twice and four times it (525 x 547, 1050 x 1094 and
// 2100 x 2188 pixels).
Picture& window();

// The panel behind every tab but the main one, drawn stretched onto the tab panel.
Picture& activeTab();
} // namespace quorin::editor_art
