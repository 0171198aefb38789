#include "platform/ui/raster/PixelFingerprint.h"

#include <libdeflate.h>

#include <algorithm>

namespace ui::raster {

// CRC-32 and Adler-32 are different enough that a change slipping past both is far less likely
// than one slipping past either, and libdeflate computes both at memory speed.
std::uint64_t pixelFingerprint(const imaging::Bitmap& bitmap) {
    const std::uint32_t size[2] = {static_cast<std::uint32_t>(bitmap.width),
                                   static_cast<std::uint32_t>(bitmap.height)};
    std::uint32_t crc = libdeflate_crc32(0, size, sizeof size);
    std::uint32_t adler = libdeflate_adler32(1, size, sizeof size);
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(bitmap.width, 0)) * 4;
    for (int y = 0; y < bitmap.height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * bitmap.stride;
        if (start + rowBytes > bitmap.pixels.size()) {
            break;
        }
        crc = libdeflate_crc32(crc, bitmap.pixels.data() + start, rowBytes);
        adler = libdeflate_adler32(adler, bitmap.pixels.data() + start, rowBytes);
    }
    return (static_cast<std::uint64_t>(crc) << 32) | adler;
}

}  // namespace ui::raster
