#pragma once

#include "platform/imaging/Bitmap.h"

#include <cstdint>

namespace imaging {

// Packs `width` x `height` pixels of straight (not premultiplied) 8-bit RGBA, tightly packed,
// into a Bitmap in Cairo's ARGB32 layout. Each colour channel is multiplied by alpha and
// rounded to the nearest value, as Cairo and pixman round: a fully transparent pixel becomes
// all zeros, an opaque one keeps its colour exactly.
Bitmap premultipliedArgb(const std::uint8_t* rgba, int width, int height);

}  // namespace imaging
