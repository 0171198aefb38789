#pragma once

#include "platform/imaging/Bitmap.h"

#include <cstdint>

namespace ui::raster {

// A 64-bit checksum of a bitmap's size and visible pixels (row padding left out): equal bitmaps
// give equal values, and any accidental change almost surely a different one. It tells a
// picture that came out the same as the last one without encoding it; it is no defence
// against pixels made to collide.
std::uint64_t pixelFingerprint(const imaging::Bitmap& bitmap);

}  // namespace ui::raster
