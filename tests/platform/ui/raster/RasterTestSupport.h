#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/raster/FontLibrary.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// Compares a rendered PNG with the golden image `folder`/`name`.png. Small shifts in antialiasing
// between library builds pass, anything moved does not: at most one pixel in a thousand may
// differ by more than 24 in a channel. On failure the rendering is left in the test's temporary
// folder. With TAVRINEL_UPDATE_GOLDENS=1 the golden is rewritten instead and the test skipped;
// look at every image before committing it.
inline void expectMatchesGolden(const std::vector<std::uint8_t>& png,
                                const std::filesystem::path& folder, const std::string& name) {
    const auto path = folder / (name + ".png");
    const char* update = std::getenv("TAVRINEL_UPDATE_GOLDENS");
    if (update && std::string(update) == "1") {
        // Stored with libpng's usual compression and row filters, a third to a half the size of
        // the renderer's fast output; the pixels are the same.
        auto image = decodePNG(png.data(), png.size());
        ASSERT_TRUE(image);
        std::filesystem::create_directories(folder);
        png_image stored{};
        stored.version = PNG_IMAGE_VERSION;
        stored.width = static_cast<png_uint_32>(image->width);
        stored.height = static_cast<png_uint_32>(image->height);
        stored.format = PNG_FORMAT_RGBA;
        ASSERT_TRUE(
            png_image_write_to_file(&stored, path.c_str(), 0, image->bytes.data(), 0, nullptr))
            << stored.message;
        GTEST_SKIP() << "rewrote " << path;
    }

    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no golden image " << path << "; run with TAVRINEL_UPDATE_GOLDENS=1";
    std::string stored((std::istreambuf_iterator<char>(file)), {});
    auto expected = decodePNG(stored.data(), stored.size());
    auto actual = decodePNG(png.data(), png.size());
    ASSERT_TRUE(expected && actual);
    ASSERT_EQ(actual->width, expected->width);
    ASSERT_EQ(actual->height, expected->height);

    int differing = 0;
    for (std::size_t i = 0; i < actual->bytes.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(int(actual->bytes[i + c]) - expected->bytes[i + c]));
        }
        if (worst > 24)
            ++differing;
    }
    const int pixels = actual->width * actual->height;
    if (differing > pixels / 1000) {
        const auto failed = std::filesystem::path(::testing::TempDir()) / (name + ".actual.png");
        std::ofstream(failed, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ADD_FAILURE() << differing << " of " << pixels << " pixels differ from " << path
                      << "; this rendering is in " << failed;
    }
}

}  // namespace ui::raster::testing
