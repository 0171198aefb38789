#include "platform/imaging/PremultipliedArgb.h"

#include <cstddef>
#include <cstring>

namespace imaging {
namespace {

// colour * alpha / 255, rounded to nearest, without a division.
std::uint32_t multiply(std::uint32_t colour, std::uint32_t alpha) {
    std::uint32_t t = colour * alpha + 0x80;
    return ((t >> 8) + t) >> 8;
}

}  // namespace

Bitmap premultipliedArgb(const std::uint8_t* rgba, int width, int height) {
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    // Cairo's stride for ARGB32: four bytes a pixel is already four-byte aligned.
    bitmap.stride = width * 4;
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap.pixels.resize(count * 4);
    std::uint8_t* out = bitmap.pixels.data();
    for (std::size_t i = 0; i < count; ++i, rgba += 4, out += 4) {
        std::uint32_t a = rgba[3];
        std::uint32_t word =
            a << 24 | multiply(rgba[0], a) << 16 | multiply(rgba[1], a) << 8 | multiply(rgba[2], a);
        // One native-endian word per pixel, as Cairo reads it.
        std::memcpy(out, &word, sizeof word);
    }
    return bitmap;
}

}  // namespace imaging
