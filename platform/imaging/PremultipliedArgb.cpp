#include "platform/imaging/PremultipliedArgb.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace imaging {
namespace {

// colour * alpha / 255, rounded to nearest, without a division.
std::uint32_t multiply(std::uint32_t colour, std::uint32_t alpha) {
    std::uint32_t t = colour * alpha + 0x80;
    return ((t >> 8) + t) >> 8;
}

// One native-endian word per pixel, as Cairo reads it.
void store(std::uint8_t* at, std::uint32_t word) {
    std::memcpy(at, &word, sizeof word);
}

}  // namespace

void convertToPremultipliedArgb(Bitmap& bitmap, int channels) {
    std::size_t count =
        static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    std::uint8_t* pixels = bitmap.pixels.data();
    if (channels == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* p = pixels + i * 4;
            std::uint32_t a = p[3];
            store(p,
                  a << 24 | multiply(p[0], a) << 16 | multiply(p[1], a) << 8 | multiply(p[2], a));
        }
        return;
    }
    // Three bytes become four: walk from the last pixel down, so that each pixel is read before
    // the wider pixels written above it reach its bytes.
    for (std::size_t i = count; i-- > 0;) {
        const std::uint8_t* p = pixels + i * 3;
        std::uint32_t word = 0xffu << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 |
                             std::uint32_t{p[2]};
        store(pixels + i * 4, word);
    }
}

}  // namespace imaging
