#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/ui/view/ShapeDescriptor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// One view of a laid-out tree: its kind, its frame in absolute points (unrounded), what it draws
// with every colour resolved for the render's appearance, and its children in painting order.
// Only the fields of its kind are set.
struct PlacedView {
    enum class Type {
        empty,  // nothing: laid out at 0 x 0 and never drawn
        hstack,
        vstack,
        zstack,
        text,
        image,  // a bitmap (`bitmap`) or a system symbol (`symbol`)
        label,  // children: the symbol (when known), then the title
        link,   // children: the label
        shape,
        color,
        spacer,
        geometryReader,
        modifier,  // a layout or clip modifier; `modifier` names it
    };

    // How a child relates to its parent: part of it, or a background or overlay of it.
    enum class Role { content, background, overlay };

    struct TextContent {
        std::string string;
        Font font;
        RGBA color;  // opacity of the enclosing views included
        double tracking = 0;
        int lineLimit = 0;                // lines allowed when drawn (0: unlimited)
        std::optional<double> wrapWidth;  // the width it was wrapped at (absent: unwrapped)
        TextMetrics metrics;
    };

    struct SymbolContent {
        std::string systemName;
        Font font;
        RGBA color;
    };

    struct BitmapContent {
        std::shared_ptr<const imaging::Bitmap> bitmap;
        Size naturalSize;  // in points: one per pixel
        double opacity = 1;
    };

    struct Fill {
        ShapeDescriptor shape;
        RGBA color;
    };

    struct Clip {
        ShapeDescriptor shape;
        bool antialiased = false;
    };

    Type type = Type::empty;
    Role role = Role::content;
    // For modifiers: the name the view modifier gives itself (ViewNode's name()), such as
    // "frame", "padding" or "clipShape".
    std::string modifier;
    Rect frame;
    std::vector<PlacedView> children;

    std::optional<TextContent> text;
    std::optional<SymbolContent> symbol;
    std::optional<BitmapContent> bitmap;
    std::optional<Fill> fill;          // shapes and colours
    std::optional<Clip> clip;          // clipped and clipShape
    std::optional<std::string> url;    // links
    std::optional<std::string> title;  // links given a title of their own
};

}  // namespace ui
