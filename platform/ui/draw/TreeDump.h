#pragma once

#include "platform/ui/layout/Layout.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// The laid-out tree written out for people and tools, in two forms that name views alike: JSON,
// complete and stable, for the command line and the tests that query it; and a compact text,
// one view a line, for layout tables and golden dumps that show a change as a readable diff.
namespace ui::draw {

// The laid-out tree as JSON:
//
//   {"family": F, "size": [W, H], "appearance": "light", "widgetURL": U,
//    "containerBackground": NODE, "root": NODE}
//
// where a NODE is {"type": T, "frame": [x, y, w, h], ..., "children": [NODE, ...]} with absolute
// frames in points (rounded to 1/1000), children in painting order, and by type:
//   HStack, VStack, ZStack, Label, GeometryReader, Spacer: nothing more;
//   Text: "text", "font": {"size", "weight"}, "color": "#RRGGBB", "opacity" (when below 1),
//         "lineLimit" (when limited), "lines", "truncated";
//   Image: "systemName", "color" (and "opacity") for a symbol, "imageSize": [w, h] for a bitmap;
//   Link: "url";
//   Rectangle, RoundedRectangle, Capsule, Color: "fill", "opacity", "cornerRadius";
//   modifier: "modifier" (the name its view modifier gives itself in ViewNode, such as frame,
//         flexibleFrame, padding, background, overlay, clipped, clipShape, aspectRatio), and
//         for clips "shape" and "cornerRadius".
// A background or overlay view carries "role": "background" or "overlay". Colours are resolved for
// the appearance, upper-case hex. Absent parts (no widget URL, no container background) are left
// out; empty views do not appear, except as the root ("EmptyView").
nlohmann::ordered_json layoutJSON(const LaidOutTree& tree, std::string_view family);

// The same, as text indented by two spaces.
std::string layoutJSONText(const LaidOutTree& tree, std::string_view family);

// A placed view and its children as text, one view per line, indented by depth, in painting
// order:
//
//     VStack 0 0 170 170
//       frame 0 0 170 4
//         Rectangle 0 0 170 4
//
// Views are named as in the JSON form, modifiers by their own name; backgrounds and overlays are
// marked "(background)" or "(overlay)"; empty views are left out (an empty root gives no text).
// Lengths are printed to 1/1000 point without trailing zeros, infinite ones as "inf"/"-inf".
std::string layoutText(const PlacedView& root);

// A length as the compact text writes it.
std::string textLength(double value);

}  // namespace ui::draw
