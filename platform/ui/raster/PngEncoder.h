#pragma once

#include "platform/imaging/Bitmap.h"

#include <cstdint>
#include <vector>

namespace ui::raster {

// Encodes premultiplied ARGB32 pixels as an 8-bit RGBA PNG. Tuned for speed over size:
// compression level 1 and no row filters, about three times faster than the usual settings for
// a widget-sized image. Throws RenderError when the bitmap is malformed or encoding fails.
std::vector<std::uint8_t> encodePNG(const imaging::Bitmap& bitmap);

}  // namespace ui::raster
