#include "platform/widgets/WidgetRenderer.h"

#include "platform/foundation/CommandError.h"
#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/Render.h"

namespace widgetkit {
namespace {

LinkMap linkMapOf(const ui::draw::DisplayList& list) {
    LinkMap map{.canvas = list.canvas, .widgetURL = list.widgetURL, .links = {}};
    for (const auto& command : list.commands) {
        if (const auto* region = std::get_if<ui::draw::LinkRegion>(&command)) {
            map.links.push_back({region->frame, region->url, region->title});
        }
    }
    return map;
}

std::string pictureOf(const ui::LayoutResult& laidOut, const RenderRequest& request) {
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

}  // namespace

RenderedWidget renderWithLinks(const WidgetConfiguration& widget, const AnyEntry& entry,
                               const RenderRequest& request) {
    ui::View view = widget.content(entry, EnvironmentValues{request.family});
    const ui::Size canvas = displaySize(request.family);
    ui::PangoTextMeasurer measurer(request.scale, canvas);
    ui::LayoutResult laidOut = ui::layout(view, canvas, request.appearance, measurer);
    try {
        return {pictureOf(laidOut, request), linkMapOf(laidOut.displayList)};
    } catch (const ui::raster::RenderError& error) {
        // The renderer's own failure, told in its words to whoever asked for the widget.
        throw foundation::CommandError::failure(error.what());
    }
}

std::string render(const WidgetConfiguration& widget, const AnyEntry& entry,
                   const RenderRequest& request) {
    return renderWithLinks(widget, entry, request).bytes;
}

}  // namespace widgetkit
