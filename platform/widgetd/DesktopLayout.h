#pragma once

#include "platform/widgetd/Placements.h"

#include <optional>
#include <span>
#include <string>

namespace widgetd::desktop {

// Rectangles in the desktop's logical pixels (points).
struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool intersects(const Box& other) const {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }
    bool operator==(const Box&) const = default;
};

struct Monitor {
    std::string name;
    Box geometry;
    Box workarea;  // without panels and docks
    bool primary = false;
};

// How new widgets are laid out: from the top-right corner of the work area, down a column, then
// the next column to the left. Columns are `cell` wide so that a small widget takes one and a
// medium one two (170 + 24 + 170 = 364).
struct GridMetrics {
    int margin = 24;
    int gap = 24;
    int cell = 170;
};

// The first spot on the grid of `area` where a widget of `width` × `height` touches none of
// `taken` (kept `gap` apart); the top-right spot when the area is full.
Box firstFreeSpot(const Box& area, int width, int height, std::span<const Box> taken,
                  const GridMetrics& metrics = {});

// The stored form of `box` on `monitor`: its top-left corner as fractions of the monitor.
DesktopPosition positionOn(const Monitor& monitor, const Box& box);

// Where a widget of `width` × `height` goes for `position`: on its monitor when that is
// connected, else at the same fractions of the primary (the position is kept, so the widget
// goes back when its monitor returns); always wholly inside the monitor it lands on.
// Nothing when there is no monitor at all.
std::optional<Box> placeAt(const DesktopPosition& position, int width, int height,
                           std::span<const Monitor> monitors);

// The monitor holding most of `box`, else the primary.
const Monitor* monitorFor(const Box& box, std::span<const Monitor> monitors);
const Monitor* primaryMonitor(std::span<const Monitor> monitors);

}  // namespace widgetd::desktop
