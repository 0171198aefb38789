/*
 * Writes a placed view tree in two forms, JSON and indented text. Both come from a recursive walk,
 * nodeJSON for the one and appendText for the other, and both round lengths to 1/1000 point and
 * share typeName, so a view reads alike in either. nodeJSON picks most fields by which optional
 * parts a view carries, not by its type. The ordered JSON type keeps keys in the order they are
 * first assigned, so moving an assignment changes the output.
 */
#include "platform/ui/draw/TreeDump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace ui::draw {

namespace {

using Json = nlohmann::ordered_json;

// Lengths to 1/1000 point keep dumps stable across float noise; lengths that are not finite have
// no JSON number and become null.
Json length(double value) {
    if (!std::isfinite(value)) {
        return nullptr;
    }
    // 50.66667 becomes 50.667.
    double rounded = std::round(value * 1000) / 1000;
    // Rounding -0.0002 gives negative zero, which would be written with a sign. It compares equal
    // to zero, so it is replaced by plain 0.0.
    return rounded == 0 ? 0.0 : rounded;
}

Json rectJSON(const Rect& rect) {
    return Json::array({length(rect.x), length(rect.y), length(rect.width), length(rect.height)});
}

std::string hex(const RGBA& color) {
    auto byte = [](double component) {
        // A component of 0.5 gives 127.5, which rounds to 128 and prints as 80. Clamping first
        // keeps values beyond 0 to 1 from needing more than two digits.
        return static_cast<unsigned>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
    };
    // Holds exactly the "#", six digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(color.red), byte(color.green),
                  byte(color.blue));
    return text;
}

std::string_view weightName(FontWeight weight) {
    switch (weight) {
        case FontWeight::ultraLight:
            return "ultraLight";
        case FontWeight::thin:
            return "thin";
        case FontWeight::light:
            return "light";
        case FontWeight::regular:
            return "regular";
        case FontWeight::medium:
            return "medium";
        case FontWeight::semibold:
            return "semibold";
        case FontWeight::bold:
            return "bold";
        case FontWeight::heavy:
            return "heavy";
        case FontWeight::black:
            return "black";
    }
    // The switch has no default, so a compiler can warn when a new weight is not handled; a value
    // outside the enumerators ends up here.
    return "regular";
}

Json fontJSON(const Font& font) {
    return Json{{"size", length(font.size)}, {"weight", weightName(font.weight)}};
}

std::string_view shapeName(const ShapeDescriptor& shape) {
    switch (shape.kind) {
        case ShapeDescriptor::Kind::rectangle:
            return "Rectangle";
        case ShapeDescriptor::Kind::roundedRectangle:
            return "RoundedRectangle";
        case ShapeDescriptor::Kind::capsule:
            return "Capsule";
    }
    return "Rectangle";
}

// The radius the corners are drawn with: a capsule's is half its shorter side.
double cornerRadius(const ShapeDescriptor& shape, const Rect& frame) {
    switch (shape.kind) {
        case ShapeDescriptor::Kind::rectangle:
            return 0;
        case ShapeDescriptor::Kind::roundedRectangle:
            return shape.cornerRadius;
        case ShapeDescriptor::Kind::capsule:
            // A capsule of 170 by 40 gives 20.
            return std::min(frame.width, frame.height) / 2;
    }
    return 0;
}

// The colour goes under the given key, but its alpha goes under "opacity" whatever the key is.
// Fills ask for it even at 1; texts and symbols leave it out when they are opaque.
void addColor(Json& node, const char* key, const RGBA& color, bool alwaysOpacity) {
    node[key] = hex(color);
    if (alwaysOpacity || color.alpha < 1) {
        node["opacity"] = length(color.alpha);
    }
}

// How both forms name a view: by its kind, a shape by its outline.
std::string_view typeName(const PlacedView& view) {
    switch (view.type) {
        case PlacedView::Type::empty:
            return "EmptyView";
        case PlacedView::Type::hstack:
            return "HStack";
        case PlacedView::Type::vstack:
            return "VStack";
        case PlacedView::Type::zstack:
            return "ZStack";
        case PlacedView::Type::text:
            return "Text";
        case PlacedView::Type::image:
            return "Image";
        case PlacedView::Type::label:
            return "Label";
        case PlacedView::Type::link:
            return "Link";
        case PlacedView::Type::shape:
            // A shape without a fill has no outline to name, so it is reported as a plain
            // rectangle.
            return view.fill ? shapeName(view.fill->shape) : "Rectangle";
        case PlacedView::Type::color:
            return "Color";
        case PlacedView::Type::spacer:
            return "Spacer";
        case PlacedView::Type::geometryReader:
            return "GeometryReader";
        case PlacedView::Type::modifier:
            return "modifier";
    }
    return "EmptyView";
}

Json nodeJSON(const PlacedView& view) {
    Json node;
    node["type"] = typeName(view);
    if (view.type == PlacedView::Type::modifier) {
        // The type of such a node is just "modifier", so this is what tells a padding from a
        // frame.
        node["modifier"] = view.modifier;
    }
    if (view.role == PlacedView::Role::background) {
        node["role"] = "background";
    } else if (view.role == PlacedView::Role::overlay) {
        node["role"] = "overlay";
    }
    node["frame"] = rectJSON(view.frame);

    if (view.text) {
        const auto& text = *view.text;
        node["text"] = text.string;
        node["font"] = fontJSON(text.font);
        addColor(node, "color", text.color, false);
        // Zero stands for no limit, as the builder's environment sets it.
        if (text.lineLimit > 0) {
            node["lineLimit"] = text.lineLimit;
        }
        node["lines"] = text.metrics.lines;
        node["truncated"] = text.metrics.truncated;
    }
    if (view.symbol) {
        node["systemName"] = view.symbol->systemName;
        node["font"] = fontJSON(view.symbol->font);
        addColor(node, "color", view.symbol->color, false);
    }
    if (view.bitmap) {
        node["imageSize"] = Json::array(
            {length(view.bitmap->naturalSize.width), length(view.bitmap->naturalSize.height)});
        // A bitmap has no colour to carry its alpha, so the opacity is written directly.
        if (view.bitmap->opacity < 1) {
            node["opacity"] = length(view.bitmap->opacity);
        }
    }
    if (view.fill) {
        addColor(node, "fill", view.fill->color, true);
        // The frame is passed along because a capsule's radius depends on the laid-out size.
        node["cornerRadius"] = length(cornerRadius(view.fill->shape, view.frame));
    }
    if (view.clip) {
        node["shape"] = shapeName(view.clip->shape);
        node["cornerRadius"] = length(cornerRadius(view.clip->shape, view.frame));
    }
    if (view.url) {
        node["url"] = *view.url;
    }

    // Gathered apart from the node so that the key is left out when there is nothing to list,
    // including when all the children are empty views.
    Json children = Json::array();
    for (const PlacedView& child : view.children) {
        if (child.type != PlacedView::Type::empty) {
            children.push_back(nodeJSON(child));
        }
    }
    if (!children.empty()) {
        // Moved, since a copy here would duplicate the whole subtree again at each level on the
        // way up.
        node["children"] = std::move(children);
    }
    return node;
}

// --- Compact text --------------------------------------------------------------------------------

void appendText(const PlacedView& view, int depth, std::string& out) {
    // The check covers the view itself, so an empty root gives no line at all, and nothing below
    // an empty view is printed.
    if (view.type == PlacedView::Type::empty) {
        return;
    }
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    // The text form prints a modifier's own name in place of the type, where the JSON form gives
    // both.
    out +=
        view.type == PlacedView::Type::modifier ? std::string_view(view.modifier) : typeName(view);
    if (view.role == PlacedView::Role::background) {
        out += " (background)";
    } else if (view.role == PlacedView::Role::overlay) {
        out += " (overlay)";
    }
    // Inside this loop the name length is the number and hides the rounding function, so
    // textLength does the rounding.
    for (double length : {view.frame.x, view.frame.y, view.frame.width, view.frame.height}) {
        out += ' ';
        out += textLength(length);
    }
    out += '\n';
    for (const PlacedView& child : view.children) {
        appendText(child, depth + 1, out);
    }
}

}  // namespace

nlohmann::ordered_json layoutJSON(const LaidOutTree& tree, std::string_view family) {
    Json json;
    json["family"] = family;
    json["size"] = Json::array({length(tree.canvas.width), length(tree.canvas.height)});
    json["appearance"] = appearanceName(tree.appearance);
    if (tree.widgetURL) {
        json["widgetURL"] = *tree.widgetURL;
    }
    // An empty background is treated as absent. nodeJSON does not filter the view it is given, so
    // this test has to be made here, while the root is written even when empty.
    if (tree.containerBackground && tree.containerBackground->type != PlacedView::Type::empty) {
        json["containerBackground"] = nodeJSON(*tree.containerBackground);
    }
    json["root"] = nodeJSON(tree.root);
    return json;
}

std::string layoutJSONText(const LaidOutTree& tree, std::string_view family) {
    // Texts that are not valid UTF-8 are written with replacement characters, not refused.
    return layoutJSON(tree, family).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

// To 1/1000 point, without trailing zeros; what is not finite has a name rather than a number.
std::string textLength(double value) {
    if (!std::isfinite(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[32];
    // Rounding before printing lets the next line replace negative zero, so -0.0004 comes out as
    // "0" and not "-0".
    double rounded = std::round(value * 1000) / 1000;
    std::snprintf(text, sizeof text, "%.3f", rounded == 0 ? 0.0 : rounded);
    std::string out = text;
    // The decimal point stops the loop, so zeros of the whole part survive: "44.500" becomes
    // "44.5", and "170.000" becomes "170." and then "170".
    while (out.back() == '0') {
        out.pop_back();
    }
    if (out.back() == '.') {
        out.pop_back();
    }
    return out;
}

std::string layoutText(const PlacedView& root) {
    std::string out;
    appendText(root, 0, out);
    return out;
}

}  // namespace ui::draw
