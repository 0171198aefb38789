/*
 * Rounds lengths, rectangles and whole display lists to the pixel grid, each overload built on the
 * one before it.
 */
#include "platform/ui/draw/PixelSnapping.h"

#include <cmath>

namespace ui::draw {

double snapToPixelGrid(double value, double scale) {
    // The negated comparison also catches a NaN scale, which leaves the value unrounded.
    if (!(scale > 0) || !std::isfinite(value)) {
        return value;
    }
    // Unlike std::round, this takes negative halves upwards as well: at scale 1, -2.5 becomes -2,
    // not -3.
    return std::floor(value * scale + 0.5) / scale;
}

Rect snapToPixelGrid(const Rect& rect, double scale) {
    double minX = snapToPixelGrid(rect.minX(), scale);
    double minY = snapToPixelGrid(rect.minY(), scale);
    double maxX = snapToPixelGrid(rect.maxX(), scale);
    double maxY = snapToPixelGrid(rect.maxY(), scale);
    return {minX, minY, maxX - minX, maxY - minY};
}

DisplayList snapToPixelGrid(const DisplayList& list, double scale) {
    DisplayList snapped = list;
    for (Command& command : snapped.commands) {
        std::visit(
            [&](auto& item) {
                // Commands that have no frame member stay as they were copied.
                if constexpr (requires { item.frame; }) {
                    item.frame = snapToPixelGrid(item.frame, scale);
                }
            },
            command);
    }
    return snapped;
}

}  // namespace ui::draw
