#pragma once

#include "platform/ui/layout/Layout.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace ui::draw {

// The laid-out tree as JSON, the stable form that tests and tools read:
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
//   modifier: "modifier" (frame, flexibleFrame, padding, background, overlay, clipped, clipShape,
//         aspectRatio), and for clips "shape" and "cornerRadius".
// A background or overlay view carries "role": "background" or "overlay". Colours are resolved for
// the appearance, upper-case hex. Absent parts (no widget URL, no container background) are left
// out; empty views do not appear, except as the root
// ("EmptyView").
nlohmann::ordered_json layoutJSON(const LaidOutTree& tree, std::string_view family);

// The same, as text indented by two spaces.
std::string layoutJSONText(const LaidOutTree& tree, std::string_view family);

}  // namespace ui::draw
