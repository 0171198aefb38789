#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/raster/FontLibrary.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ui::raster::testing {

// Text tests need the project's font files; without them they say so and skip.
#define TAVRINEL_REQUIRE_FONTS()                                                  \
    do {                                                                          \
        const auto& missing = ::ui::raster::FontLibrary::shared().missingFiles(); \
        if (!missing.empty()) {                                                   \
            GTEST_SKIP() << "font file not installed: " << missing.front();       \
        }                                                                         \
    } while (false)

struct Pixel {
    int red = 0, green = 0, blue = 0, alpha = 0;  // premultiplied, as stored
    bool operator==(const Pixel&) const = default;
};

inline Pixel pixelAt(const imaging::Bitmap& bitmap, int x, int y) {
    std::uint32_t word;
    std::memcpy(&word, bitmap.pixels.data() + static_cast<std::size_t>(y) * bitmap.stride + 4 * x,
                4);
    return {static_cast<int>((word >> 16) & 0xFF), static_cast<int>((word >> 8) & 0xFF),
            static_cast<int>(word & 0xFF), static_cast<int>(word >> 24)};
}

inline void PrintTo(const Pixel& p, std::ostream* os) {
    *os << "rgba(" << p.red << ", " << p.green << ", " << p.blue << ", " << p.alpha << ")";
}

// A bitmap of straight RGBA bytes, as read from a PNG file.
struct RGBAImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

inline std::optional<RGBAImage> decodePNG(const void* data, std::size_t size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return std::nullopt;
    image.format = PNG_FORMAT_RGBA;
    RGBAImage out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    out.bytes.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return out;
}

}  // namespace ui::raster::testing
