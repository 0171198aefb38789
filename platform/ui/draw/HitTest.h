#pragma once

#include "platform/ui/draw/DisplayList.h"

#include <optional>
#include <string>

namespace ui::draw {

// The URL a click at `point` opens: the topmost link region holding the point (links inside
// other links, or drawn later, lie above), else the widget URL; nothing when neither applies.
std::optional<std::string> hitTest(const DisplayList& list, Point point);

}  // namespace ui::draw
