#pragma once

// The widgets' palette in the light appearance, for hand-made display lists (the drawing goldens
// and the raster benchmark) that draw a card as the widgets do without depending on them.

#include "platform/ui/geometry/Geometry.h"

#include <cstdint>

namespace ui::raster::testing {

// An opaque colour given as 0xRRGGBB.
constexpr RGBA rgb(std::uint32_t hex) {
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, 1};
}

constexpr RGBA glaze = rgb(0xFAFBFE);
constexpr RGBA cobalt = rgb(0x2747C8);
constexpr RGBA ink = rgb(0x111C4A);
constexpr RGBA ink2 = rgb(0x53608F);
constexpr RGBA tile = rgb(0xEEF1F9);
constexpr RGBA white{1, 1, 1, 1};

}  // namespace ui::raster::testing
