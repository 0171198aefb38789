#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/ShapedText.h"
#include "platform/ui/view/ShapeDescriptor.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui::draw {

// What layout hands to the rasterisers: a flat list of drawing commands in painting order, with
// absolute frames in points (unrounded; rasterisers snap to the pixel grid of their scale).
// Rasterisers only read it; PNG and SVG output share it.

struct FillShape {
    Rect frame;
    ShapeDescriptor shape;
    RGBA color;
};

// A text drawn as it was measured, its lines from the frame's leading edge: from its shaped form
// when the measurement kept one, otherwise laid out again by the rasteriser under the same limits.
struct DrawText {
    Rect frame;
    std::string text;
    Font font;
    double tracking = 0;
    int lineLimit = 0;
    RGBA color;
    // The width the text was wrapped at when measured (absent: each paragraph on one line). The
    // frame is as wide as the widest line, which may be narrower; laying out again at this width
    // gives the measured lines exactly.
    std::optional<double> wrapWidth;
    // The text as the measurement shaped it, which the rasteriser draws when it understands it.
    std::shared_ptr<const ShapedText> shaped;
};

// A system symbol glyph centred in its frame.
struct DrawSymbol {
    Rect frame;
    std::string systemName;
    Font font;
    RGBA color;
};

// A bitmap scaled to fill `frame` exactly (aspect handling is done by layout; clips crop it).
struct DrawImage {
    Rect frame;
    std::shared_ptr<const imaging::Bitmap> bitmap;
    double opacity = 1;  // of the enclosing views
};

// Clips every command up to the matching PopClip to a shape.
struct PushClip {
    Rect frame;
    ShapeDescriptor shape;
    bool antialiased = true;
};
struct PopClip {};

// A clickable region that opens `url`; not drawn. Later regions lie above earlier ones.
struct LinkRegion {
    Rect frame;
    std::string url;
    std::string title;  // its name for assistive tools: its own title, else its label's texts,
                        // else what its symbol shows
};

using Command =
    std::variant<FillShape, DrawText, DrawSymbol, DrawImage, PushClip, PopClip, LinkRegion>;

struct DisplayList {
    Size canvas;
    std::vector<Command> commands;
    std::optional<std::string> widgetURL;  // opened by a click outside every link
};

}  // namespace ui::draw
