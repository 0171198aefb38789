#pragma once

#include "platform/appearance/Appearance.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/widgets/WidgetConfiguration.h"

#include <optional>
#include <string>
#include <vector>

namespace widgetkit {

enum class RenderFormat { png, svg, tree };

struct RenderRequest {
    WidgetFamily family = WidgetFamily::systemMedium;
    ui::Appearance appearance = ui::Appearance::light;
    double scale = 2;  // device pixels per point: 1, 2 or 3
    RenderFormat format = RenderFormat::png;
    // The fingerprint of a picture the caller already has: when a PNG would come out the same,
    // it is neither encoded nor sent.
    std::optional<std::string> unlessFingerprint;
};

// Where a click on a drawn widget leads: the clickable regions in painting order (a later one
// lies above an earlier one), frames in points from the top-left corner, and the widget's own
// URL for a click outside all of them.
struct LinkMap {
    struct Link {
        ui::Rect frame;
        std::string url;
        std::string title;  // for screen readers
    };
    ui::Size canvas;
    std::optional<std::string> widgetURL;
    std::vector<Link> links;
};

struct RenderedWidget {
    std::string bytes;  // the picture in the requested format; empty when unchanged
    LinkMap links;
    // PNG only: what the picture's pixels and links come to, equal for equal pictures.
    std::string fingerprint;
    // The fingerprint equals the request's `unlessFingerprint`: nothing was encoded.
    bool unchanged = false;
};

// Draws `entry` with the widget's content view on a canvas of the family's size, as the desktop
// shows it: a PNG or SVG picture, or the laid-out tree as JSON text, with the map of its links.
// Throws foundation::CommandError (failure) when the request cannot be drawn.
RenderedWidget renderWithLinks(const WidgetConfiguration& widget, const AnyEntry& entry,
                               const RenderRequest& request);

// The picture alone.
std::string render(const WidgetConfiguration& widget, const AnyEntry& entry,
                   const RenderRequest& request);

}  // namespace widgetkit
