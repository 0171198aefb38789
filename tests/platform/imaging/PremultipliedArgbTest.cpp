/*
 * Converts tiny bitmaps in place and compares each resulting pixel as one 32-bit word with alpha
 * in the top byte, then red, green and blue. packedBitmap puts the source bytes at the front of a
 * full-sized buffer, the conversion rewrites that same buffer, and wordAt reads it back. One test
 * pins the rounding on single RGBA pixels; the other pins the widening of RGB over several rows.
 */
#include "platform/imaging/PremultipliedArgb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A bitmap of `width` x `height` whose buffer (already ARGB32-sized) starts with `packed`.
imaging::Bitmap packedBitmap(int width, int height, const std::vector<std::uint8_t>& packed) {
    imaging::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.stride = width * 4;
    // The filler is not zero, so an output word left unwritten cannot pass for transparent black.
    // A 5x3 RGB picture fills 45 of the 60 bytes.
    bitmap.pixels.assign(static_cast<std::size_t>(bitmap.stride) * height, 0xee);
    std::memcpy(bitmap.pixels.data(), packed.data(), packed.size());
    return bitmap;
}

// Copies in host byte order, so the expected values can be written as numbers. Indexing by pixel
// alone works because packedBitmap leaves no padding between rows.
std::uint32_t wordAt(const imaging::Bitmap& bitmap, int index) {
    std::uint32_t word;
    std::memcpy(&word, bitmap.pixels.data() + index * 4, sizeof word);
    return word;
}

TEST(PremultipliedArgb, MultipliesByAlphaRoundingToNearest) {
    struct Case {
        std::vector<std::uint8_t> rgba;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {{10, 20, 30, 255}, 0xff0a141e},     // opaque: colour kept exactly
        {{255, 128, 7, 0}, 0x00000000},      // transparent: all zeros, whatever the colour
        {{255, 255, 255, 128}, 0x80808080},  //
        {{255, 0, 1, 1}, 0x01010000},        // 255*1/255 = 1; 1*1/255 rounds to 0
        {{128, 64, 200, 127}, 0x7f402064},   // 63.75 -> 64, 31.87 -> 32, 99.6 -> 100
    };
    for (const Case& c : cases) {
        imaging::Bitmap bitmap = packedBitmap(1, 1, c.rgba);
        imaging::convertToPremultipliedArgb(bitmap, 4);
        EXPECT_EQ(wordAt(bitmap, 0), c.argb) << int{c.rgba[0]} << "," << int{c.rgba[1]} << ","
                                             << int{c.rgba[2]} << "," << int{c.rgba[3]};
    }
}

// Three-byte pixels are widened in the same buffer: every pixel must survive the overlap.
TEST(PremultipliedArgb, WidensOpaqueRgbInPlace) {
    const int width = 5;
    const int height = 3;
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(100 + i),
                               static_cast<std::uint8_t>(200 + i)});
    }
    imaging::Bitmap bitmap = packedBitmap(width, height, rgb);
    imaging::convertToPremultipliedArgb(bitmap, 3);
    for (int i = 0; i < width * height; ++i) {
        // Each pixel gets its own value, so a shifted or overwritten one is noticed: pixel 7 must
        // be 0xff076bcf. The largest channel is 214, which still fits a byte.
        std::uint32_t expected = 0xff000000u | std::uint32_t(i) << 16 |
                                 std::uint32_t(100 + i) << 8 | std::uint32_t(200 + i);
        EXPECT_EQ(wordAt(bitmap, i), expected) << "pixel " << i;
    }
}

}  // namespace
