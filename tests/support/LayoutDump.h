#pragma once

#include "platform/ui/layout/PlacedView.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace testsupport {

// A laid-out tree as text, one view per line, indented by depth, in painting order:
//
//     VStack 0 0 170 170
//       frame 0 0 170 4
//         Rectangle 0 0 170 4
//
// Modifiers appear under their name; backgrounds and overlays are marked "(background)" or
// "(overlay)"; empty views are left out. Lengths are printed to 1/1000 point, without trailing
// zeros. Meant for comparing small trees in tests.
inline std::string formatLength(double value) {
    if (!std::isfinite(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[32];
    double rounded = std::round(value * 1000) / 1000;
    std::snprintf(text, sizeof text, "%.3f", rounded == 0 ? 0.0 : rounded);
    std::string out = text;
    while (out.back() == '0') {
        out.pop_back();
    }
    if (out.back() == '.') {
        out.pop_back();
    }
    return out;
}

inline std::string viewName(const ui::PlacedView& view) {
    using Type = ui::PlacedView::Type;
    switch (view.type) {
        case Type::empty:
            return "EmptyView";
        case Type::hstack:
            return "HStack";
        case Type::vstack:
            return "VStack";
        case Type::zstack:
            return "ZStack";
        case Type::text:
            return "Text";
        case Type::image:
            return "Image";
        case Type::label:
            return "Label";
        case Type::link:
            return "Link";
        case Type::shape:
            if (view.fill && view.fill->shape.kind == ui::ShapeDescriptor::Kind::roundedRectangle) {
                return "RoundedRectangle";
            }
            if (view.fill && view.fill->shape.kind == ui::ShapeDescriptor::Kind::capsule) {
                return "Capsule";
            }
            return "Rectangle";
        case Type::color:
            return "Color";
        case Type::spacer:
            return "Spacer";
        case Type::geometryReader:
            return "GeometryReader";
        case Type::modifier:
            return view.modifier;
    }
    return "?";
}

inline void appendDump(const ui::PlacedView& view, int depth, std::string& out) {
    if (view.type == ui::PlacedView::Type::empty) {
        return;
    }
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += viewName(view);
    if (view.role == ui::PlacedView::Role::background) {
        out += " (background)";
    } else if (view.role == ui::PlacedView::Role::overlay) {
        out += " (overlay)";
    }
    for (double length : {view.frame.x, view.frame.y, view.frame.width, view.frame.height}) {
        out += ' ';
        out += formatLength(length);
    }
    out += '\n';
    for (const ui::PlacedView& child : view.children) {
        appendDump(child, depth + 1, out);
    }
}

inline std::string dumpLayout(const ui::PlacedView& root) {
    std::string out;
    appendDump(root, 0, out);
    return out;
}

}  // namespace testsupport
