#pragma once

#include "platform/ui/draw/DisplayList.h"
#include "platform/ui/geometry/Geometry.h"

namespace ui::draw {

// Layout works in unrounded points; drawing puts edges on the pixel grid of the output scale
// (2 on a high-density display: a grid of half points). Each edge is rounded on its own, halves
// upwards, and the drawn size is the distance between the rounded edges: at scale 2, a view at
// x = 50.667 that is 44.667 wide is drawn from 50.5 to 95.5.

// `value` rounded to the nearest multiple of 1 / scale, halves upwards.
double snapToPixelGrid(double value, double scale);

// `rect` with its minimum and maximum corners snapped independently.
Rect snapToPixelGrid(const Rect& rect, double scale);

// `list` with every frame snapped; what rasterisers draw at `scale`.
DisplayList snapToPixelGrid(const DisplayList& list, double scale);

}  // namespace ui::draw
