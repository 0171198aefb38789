#pragma once

#include "platform/appearance/Appearance.h"
#include "platform/widgets/WidgetConfiguration.h"

#include <string>

namespace widgetkit {

enum class RenderFormat { png, svg, tree };

struct RenderRequest {
    WidgetFamily family = WidgetFamily::systemMedium;
    ui::Appearance appearance = ui::Appearance::light;
    double scale = 2;  // device pixels per point: 1, 2 or 3
    RenderFormat format = RenderFormat::png;
};

// Draws `entry` with the widget's content view on a canvas of the family's size, as the desktop
// shows it: a PNG or SVG picture, or the laid-out tree as JSON text. Throws
// ui::raster::RenderError when the request cannot be drawn.
std::string render(const WidgetConfiguration& widget, const AnyEntry& entry,
                   const RenderRequest& request);

}  // namespace widgetkit
