/*
 * Follows pixel values through imaging::thumbnail: colour, alpha, bit depth, embedded profiles and
 * grey. Small pictures are written to a temporary folder or taken from fixtures and the shared
 * suites, then decoded with a limit of 360 and read back. Exact tests compare the stored
 * premultiplied words; the others use pixelAt, which undoes the premultiplication, and allow a
 * tolerance where conversion or lossy coding shifts values.
 */
#include "platform/imaging/Thumbnail.h"
#include "tests/platform/imaging/TestImages.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

using imaging::thumbnail;
using imagingtest::pixelAt;
using imagingtest::testData;

std::filesystem::path fixture(const char* name) {
    return std::filesystem::path(TAVRINEL_SOURCE_DIR) / "tests/platform/imaging/fixtures" / name;
}

TEST(ThumbnailPixels, OpaqueColoursComeThroughExactly) {
    testsupport::TemporaryAppGroup folder;
    auto path = folder.root() / "solid.png";
    imagingtest::writeSolidPng(path, 37, 19, 12, 200, 99);
    auto bitmap = thumbnail(path, 360);
    ASSERT_TRUE(bitmap);
    for (std::size_t i = 0; i < bitmap->pixels.size(); i += 4) {
        std::uint32_t word;
        std::memcpy(&word, bitmap->pixels.data() + i, sizeof word);
        // Opaque alpha, then 12, 200 and 99 in hexadecimal. Stopping at the first wrong pixel
        // avoids a failure for each of the 703.
        ASSERT_EQ(word, 0xff0cc863u) << "pixel " << i / 4;
    }
}

TEST(ThumbnailPixels, AlphaIsKeptAndPremultiplied) {
    testsupport::TemporaryAppGroup folder;
    auto path = folder.root() / "alpha.png";
    // One row: transparent red, half-covered white, opaque blue.
    imagingtest::writePng(path, {3, 1, 6, 8}, [](int, std::vector<std::uint8_t>& row) {
        // The transparent pixel has full red on purpose: premultiplied, it must become all zeros.
        // White at alpha 128 becomes 128 in every channel.
        const std::uint8_t pixels[] = {255, 0, 0, 0, 255, 255, 255, 128, 0, 0, 255, 255};
        std::memcpy(row.data(), pixels, sizeof pixels);
    });
    auto bitmap = thumbnail(path, 360);
    ASSERT_TRUE(bitmap);
    std::uint32_t words[3];
    // Reads the single row as three consecutive words.
    std::memcpy(words, bitmap->pixels.data(), sizeof words);
    EXPECT_EQ(words[0], 0x00000000u);
    EXPECT_EQ(words[1], 0x80808080u);
    EXPECT_EQ(words[2], 0xff0000ffu);
}

// basn4a16 is 16-bit grey whose 16-bit alpha takes 16 levels, 0 to 63421 in steps of 4228.
// Alpha must be scaled to 8 bits along with the grey, not clipped to all-or-nothing.
TEST(ThumbnailPixels, SixteenBitAlphaIsScaledToEightBits) {
    auto bitmap = thumbnail(testData("pngsuite/basn4a16.png"), 360);
    ASSERT_TRUE(bitmap);
    std::set<int> alphas;
    for (int y = 0; y < bitmap->height; ++y) {
        for (int x = 0; x < bitmap->width; ++x) {
            alphas.insert(pixelAt(*bitmap, x, y).alpha);
        }
    }
    // An assertion, because the iterators below need at least two elements. Clipped alpha would
    // leave only 0 and 255 in the set.
    ASSERT_EQ(alphas.size(), 16u);
    EXPECT_EQ(*alphas.begin(), 0);
    // 65535 / 255 is 257, so dividing by it maps 16 bits to 8: 4228 gives about 16.5 and 63421
    // about 246.8. The tolerance of 1 accepts either rounding direction.
    EXPECT_NEAR(*std::next(alphas.begin()), 4228 / 257.0, 1);
    EXPECT_NEAR(*alphas.rbegin(), 63421 / 257.0, 1);
}

// A picture stored in Display P3 with its profile: read through the profile it is sRGB red.
TEST(ThumbnailPixels, EmbeddedColourProfileIsConvertedToSrgb) {
    auto bitmap = thumbnail(fixture("red-display-p3.png"), 360);
    ASSERT_TRUE(bitmap);
    auto pixel = pixelAt(*bitmap, 4, 4);
    // The small margin allows for rounding in the profile conversion. P3 red lies outside sRGB, so
    // its green and blue are clipped to about 0.
    EXPECT_GE(pixel.red, 252);
    EXPECT_LE(pixel.green, 3);
    EXPECT_LE(pixel.blue, 3);
}

TEST(ThumbnailPixels, GreyPicturesBecomeOpaqueRgb) {
    auto bitmap = thumbnail(testData("pngsuite/basn0g08.png"), 360);
    ASSERT_TRUE(bitmap);
    // Both edges and a middle column of a 32-pixel row.
    for (int x : {0, 15, 31}) {
        auto pixel = pixelAt(*bitmap, x, 7);
        EXPECT_EQ(pixel.alpha, 255);
        EXPECT_EQ(pixel.red, pixel.green);
        EXPECT_EQ(pixel.green, pixel.blue);
    }
}

// AVIF goes through libvips' HEIF module, which is opened separately from libvips.
TEST(ThumbnailPixels, HeifFamilyFilesAreRead) {
    auto bitmap = thumbnail(fixture("blue-16x8.avif"), 360);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 16);
    EXPECT_EQ(bitmap->height, 8);
    auto pixel = pixelAt(*bitmap, 8, 4);
    // AVIF coding is lossy here, so each channel may be off by up to 8.
    EXPECT_NEAR(pixel.red, 30, 8);
    EXPECT_NEAR(pixel.green, 60, 8);
    EXPECT_NEAR(pixel.blue, 200, 8);
}

// Both pictures use the same path but differ in size and colour, so a result remembered by file
// name would fail the later checks.
TEST(ThumbnailPixels, AReplacedFileIsReadAfresh) {
    testsupport::TemporaryAppGroup folder;
    auto path = folder.root() / "cover.png";
    imagingtest::writeSolidPng(path, 10, 10, 255, 0, 0);
    auto before = thumbnail(path, 360);
    imagingtest::writeSolidPng(path, 20, 5, 0, 0, 255);
    auto after = thumbnail(path, 360);
    // Checked only after both reads, before either bitmap is dereferenced.
    ASSERT_TRUE(before && after);
    EXPECT_EQ(pixelAt(*before, 0, 0).red, 255);
    EXPECT_EQ(after->width, 20);
    EXPECT_EQ(after->height, 5);
    EXPECT_EQ(pixelAt(*after, 0, 0).blue, 255);
}

}  // namespace
