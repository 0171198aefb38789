/*
 * Builds the widget's rounded outline in two forms from one path, a cairo path for smooth clipping
 * and a pixel region for window shapes, so both follow the same curve.
 */
#include "platform/widgetd/desktop/RoundedOutline.h"

#include "platform/ui/raster/ShapePath.h"

#include <gdk/gdk.h>

namespace widgetd::desktop {

void addWidgetOutline(cairo_t* cr, double width, double height) {
    ui::raster::addRoundedRectanglePath(cr, ui::Rect{0, 0, width, height}, cornerRadius,
                                        ui::RoundedCornerStyle::continuous);
}

cairo_region_t* widgetOutlineRegion(int width, int height) {
    // A one-bit mask without antialiasing: a pixel is in the shape or not.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, height);
    cairo_t* cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    addWidgetOutline(cr, width, height);
    cairo_fill(cr);
    // Drawing is finished before the mask is read back into a region.
    cairo_destroy(cr);
    cairo_region_t* region = gdk_cairo_region_create_from_surface(mask);
    // The region is independent of the mask, which can go at once.
    cairo_surface_destroy(mask);
    return region;
}

}  // namespace widgetd::desktop
