#pragma once

#include "platform/ui/draw/DisplayList.h"
#include "platform/ui/raster/Render.h"

#include <cairo.h>

namespace ui::raster {

// Draws `list` into `cr`, whose user space is the list's canvas in points, clipped to the
// widget's outline. `options.scale` is the device's pixels per point, used to snap every frame
// to the pixel grid. Texts are broken into lines at their wrap width, as they were measured, from
// their frame's leading edge. Commands with frames that are not finite are skipped, and an
// unmatched PopClip is ignored; clips left open are closed at the end.
void drawDisplayList(cairo_t* cr, const draw::DisplayList& list, const RenderOptions& options);

}  // namespace ui::raster
