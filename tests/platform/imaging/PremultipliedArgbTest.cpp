#include "platform/imaging/PremultipliedArgb.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct PackCase {
    std::uint8_t rgba[4];
    std::uint32_t argb;
};

TEST(PremultipliedArgb, MultipliesByAlphaRoundingToNearest) {
    const PackCase cases[] = {
        {{10, 20, 30, 255}, 0xff0a141e},  // opaque: colour kept exactly
        {{255, 128, 7, 0}, 0x00000000},   // transparent: all zeros, whatever the colour
        {{255, 255, 255, 128}, 0x80808080},
        {{255, 0, 1, 1}, 0x01010000},       // 255*1/255 = 1; 1*1/255 rounds to 0
        {{128, 64, 200, 127}, 0x7f402064},  // 63.75 -> 64, 31.87 -> 32, 99.6 -> 100
    };
    for (const PackCase& c : cases) {
        imaging::Bitmap bitmap = imaging::premultipliedArgb(c.rgba, 1, 1);
        std::uint32_t word;
        std::memcpy(&word, bitmap.pixels.data(), sizeof word);
        EXPECT_EQ(word, c.argb) << int{c.rgba[0]} << "," << int{c.rgba[1]} << "," << int{c.rgba[2]}
                                << "," << int{c.rgba[3]};
    }
}

TEST(PremultipliedArgb, LaysRowsOutAtFourBytesAPixel) {
    std::uint8_t rgba[3 * 2 * 4];
    for (std::size_t i = 0; i < sizeof rgba; ++i) {
        rgba[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(i);
    }
    imaging::Bitmap bitmap = imaging::premultipliedArgb(rgba, 3, 2);
    EXPECT_EQ(bitmap.width, 3);
    EXPECT_EQ(bitmap.height, 2);
    EXPECT_EQ(bitmap.stride, 12);
    ASSERT_EQ(bitmap.pixels.size(), 24u);
    // The last pixel (x 2, y 1) came from bytes 20..23.
    std::uint32_t word;
    std::memcpy(&word, bitmap.pixels.data() + 1 * bitmap.stride + 2 * 4, sizeof word);
    EXPECT_EQ(word, 0xff141516u);
}

}  // namespace
