/*
 * Turns a widget's content view into a picture, SVG text or JSON tree, together with its links.
 * The view is built for the requested family and laid out on that family's canvas, and the
 * resulting display list feeds both the link map and the drawing. For a PNG, the bitmap and the
 * links are hashed before encoding, so a caller that already holds the same picture costs no
 * encoding.
 */
#include "platform/widgets/WidgetRenderer.h"

#include "platform/foundation/CommandError.h"
#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/PixelFingerprint.h"
#include "platform/ui/raster/PngEncoder.h"
#include "platform/ui/raster/Render.h"

#include <cstdio>
#include <functional>
#include <string_view>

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

// The link map as one text, every field ended by a character no URL or title holds.
std::uint64_t linksFingerprint(const LinkMap& map) {
    std::string text;
    auto number = [&](double value) {
        char digits[32];
        // %a writes the double exactly, in hexadecimal, so frames that differ only in their last
        // bit still give different text; 170 becomes 0x1.54p+7.
        std::snprintf(digits, sizeof digits, "%a\x1f", value);
        text += digits;
    };
    auto word = [&](std::string_view value) {
        text += value;
        text += '\0';
    };
    number(map.canvas.width);
    number(map.canvas.height);
    // The leading digit keeps an absent URL ("0") apart from an empty one ("1").
    word(map.widgetURL ? "1" + *map.widgetURL : "0");
    for (const auto& link : map.links) {
        number(link.frame.x);
        number(link.frame.y);
        number(link.frame.width);
        number(link.frame.height);
        word(link.url);
        word(link.title);
    }
    return std::hash<std::string_view>{}(text);
}

std::string fingerprintText(std::uint64_t pixels, std::uint64_t links) {
    char text[40];
    // Zero padding gives each half a fixed 16 digits, so the boundary between pixels and links
    // never shifts. The 32 digits and the terminator fit the 40 bytes.
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(pixels),
                  static_cast<unsigned long long>(links));
    return text;
}

RenderedWidget pictureOf(const ui::LayoutResult& laidOut, const RenderRequest& request) {
    // The links are collected before the format is looked at, so every result carries them, an
    // unchanged one included.
    RenderedWidget rendered{.bytes = {}, .links = linkMapOf(laidOut.displayList)};
    if (request.format == RenderFormat::tree) {
        rendered.bytes = laidOut.json(name(request.family));
        return rendered;
    }
    ui::raster::RenderOptions options{.scale = request.scale};
    if (request.format == RenderFormat::svg) {
        rendered.bytes = ui::raster::renderSVG(laidOut.displayList, options);
        return rendered;
    }
    imaging::Bitmap bitmap = ui::raster::renderBitmap(laidOut.displayList, options);
    rendered.fingerprint =
        fingerprintText(ui::raster::pixelFingerprint(bitmap), linksFingerprint(rendered.links));
    // An absent unlessFingerprint equals no string, so a request without one always goes on to
    // encode.
    if (request.unlessFingerprint == rendered.fingerprint) {
        rendered.unchanged = true;
        return rendered;
    }
    auto png = ui::raster::encodePNG(bitmap);
    rendered.bytes.assign(png.begin(), png.end());
    return rendered;
}

}  // namespace

RenderedWidget renderWithLinks(const WidgetConfiguration& widget, const AnyEntry& entry,
                               const RenderRequest& request) {
    ui::View view = widget.content(entry, EnvironmentValues{request.family});
    const ui::Size canvas = displaySize(request.family);
    ui::PangoTextMeasurer measurer(request.scale, canvas);
    ui::LayoutResult laidOut = ui::layout(view, canvas, request.appearance, measurer);
    // Only the drawing is inside the try; whatever the content view or the layout throws passes
    // through as it is.
    try {
        return pictureOf(laidOut, request);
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
