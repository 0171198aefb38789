#pragma once

#include "platform/widgetd/Placements.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace widgetd {

// Rectangles in the desktop's logical pixels (points).
struct Box {
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool intersects(const Box& other) const {
        return x < other.right() && other.x < right() && y < other.bottom() && other.y < bottom();
    }
    bool contains(const Box& other) const {
        return x <= other.x && y <= other.y && other.right() <= right() &&
               other.bottom() <= bottom();
    }
    bool operator==(const Box&) const = default;
};

struct Monitor {
    std::string name;  // the connector's name, stable across restarts
    Box geometry;
    Box workarea;  // without panels and docks
    bool primary = false;

    bool operator==(const Monitor&) const = default;
};

// A widget's size in points in each family; nothing for a name that is no family.
std::optional<Box> familySize(std::string_view family);

// How free room is found: every spot lies on a grid of `grid` points counted from the work
// area's top-right corner, `margin` inside its edges, and keeps `gap` from every other widget.
struct LayoutRules {
    int margin = 24;
    int gap = 16;
    int grid = 8;
};

// The first free spot for a widget of `width` × `height` in `area`, in reading order from the
// top-right corner (rows from the top, each from the right); nothing when none is free.
std::optional<Box> firstFreeSpot(const Box& area, int width, int height, std::span<const Box> taken,
                                 const LayoutRules& rules = {});

// The free spot in `area` nearest to `wanted` (by its top-left corner); nothing when none is.
std::optional<Box> nearestFreeSpot(const Box& area, const Box& wanted, std::span<const Box> taken,
                                   const LayoutRules& rules = {});

// One widget to lay out: its size in points and where it was stored, if anywhere.
struct LayoutItem {
    std::string id;
    int width = 0;
    int height = 0;
    std::optional<DesktopPosition> stored;
};

// Where a widget is shown: on `monitor`, at `box`. `lent` when its stored monitor is away and
// this is room on another: the stored place is kept for when its monitor returns.
struct Shown {
    std::string monitor;
    Box box;
    bool lent = false;

    bool operator==(const Shown&) const = default;
};

// Lays out every item on `monitors` so that no two overlap and each lies wholly inside a work
// area. Items keep their stored places where those are free, in order, with `moving` (the one
// just dragged or resized) after the others so that it is the one that gives way; one in the
// way moves to the nearest free room on its monitor, else the first free room on another.
// Items without a place, and those whose monitor is away, come last: to the first free room
// on `preferred` (the monitor under the pointer), else the primary, else the others. Nothing
// for an item that fits nowhere. The result is in the items' order.
std::vector<std::optional<Shown>> layOut(std::span<const Monitor> monitors,
                                         std::span<const LayoutItem> items,
                                         std::string_view moving = {},
                                         std::string_view preferred = {},
                                         const LayoutRules& rules = {});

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
const Monitor* monitorNamed(std::string_view name, std::span<const Monitor> monitors);

}  // namespace widgetd
