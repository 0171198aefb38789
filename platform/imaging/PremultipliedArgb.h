#pragma once

#include "platform/imaging/Bitmap.h"

namespace imaging {

// Converts, in place, a bitmap whose buffer begins with its pixels as tightly packed straight
// (not premultiplied) 8-bit RGB, `channels` 3, taken as opaque, or RGBA, `channels` 4, into
// Cairo's ARGB32 layout. The buffer must already be `stride` * `height` bytes with `stride`
// = 4 * `width`, so that a decoder can write into the very buffer the bitmap keeps.
//
// Each colour channel is multiplied by alpha and rounded to the nearest value, as Cairo and
// pixman round: a fully transparent pixel becomes all zeros, an opaque one keeps its colour.
void convertToPremultipliedArgb(Bitmap& bitmap, int channels);

}  // namespace imaging
