#pragma once

#include <cstdint>
#include <vector>

namespace imaging {

// Decoded pixels, ready to draw: Cairo's ARGB32 layout (premultiplied alpha, one 32-bit word per
// pixel in native byte order), rows `stride` bytes apart. An image's display size in points is
// its pixel size.
struct Bitmap {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<std::uint8_t> pixels;  // stride * height bytes
};

}  // namespace imaging
