#pragma once

#include "platform/ui/draw/DisplayList.h"

#include <cairo.h>

namespace ui::raster {

// Adds the outline of `shape` in `frame` to the current path of `cr`, as one closed sub-path.
void addShapePath(cairo_t* cr, const Rect& frame, const ShapeDescriptor& shape);

// A rounded rectangle. The continuous style joins each pair of edges with three cubic Bézier
// curves whose curvature grows smoothly from the straight edge, starting about 1.53 radii from
// the corner, instead of a quarter circle that starts abruptly one radius from it. When the
// sides are too short for that, the corners become quarter circles of at most half the shorter
// side, so a thin bar turns into a capsule.
void addRoundedRectanglePath(cairo_t* cr, const Rect& frame, double radius,
                             RoundedCornerStyle style);

// The part of a corner of `frame` that lies outside the continuous rounded rectangle of `radius`
// (the same shape as above): corner 0 is the top right, then clockwise.
void addOutsideCornerPath(cairo_t* cr, const Rect& frame, double radius, int corner);

}  // namespace ui::raster
