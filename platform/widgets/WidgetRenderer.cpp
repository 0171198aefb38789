#include "platform/widgets/WidgetRenderer.h"

#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/Render.h"

namespace widgetkit {

std::string render(const WidgetConfiguration& widget, const AnyEntry& entry,
                   const RenderRequest& request) {
    ui::View view = widget.content(entry, EnvironmentValues{request.family});
    const ui::Size canvas = displaySize(request.family);
    ui::PangoTextMeasurer measurer(request.scale, canvas);
    ui::LayoutResult laidOut = ui::layout(view, canvas, request.appearance, measurer);
    if (request.format == RenderFormat::tree) {
        return laidOut.json(name(request.family));
    }
    ui::raster::RenderOptions options{.scale = request.scale};
    if (request.format == RenderFormat::svg) {
        return ui::raster::renderSVG(laidOut.displayList, options);
    }
    auto png = ui::raster::renderPNG(laidOut.displayList, options);
    return std::string(png.begin(), png.end());
}

}  // namespace widgetkit
