#pragma once

#include <cairo.h>

namespace widgetd::desktop {

// The widgets' cards have continuous rounded corners of this radius, in points.
constexpr double cornerRadius = 22;

// Adds the widget's outline (a `width` × `height` card) to the current path of `cr`.
void addWidgetOutline(cairo_t* cr, double width, double height);

// The pixels inside the outline, as the window's shape wants them where nothing composites
// the window with the desktop; the caller destroys it.
cairo_region_t* widgetOutlineRegion(int width, int height);

}  // namespace widgetd::desktop
