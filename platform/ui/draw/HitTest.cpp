/*
 * Finds the link under a point by searching the display list from its last command back to its
 * first, so the region recorded last wins.
 */
#include "platform/ui/draw/HitTest.h"

namespace ui::draw {

std::optional<std::string> hitTest(const DisplayList& list, Point point) {
    for (auto command = list.commands.rbegin(); command != list.commands.rend(); ++command) {
        if (const auto* region = std::get_if<LinkRegion>(&*command)) {
            if (region->frame.contains(point)) {
                return region->url;
            }
        }
    }
    return list.widgetURL;
}

}  // namespace ui::draw
