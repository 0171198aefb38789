#include "platform/imaging/Thumbnail.h"
#include "tests/platform/imaging/TestImages.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using imaging::thumbnail;
using imagingtest::testData;

void writeGreyPng(const std::filesystem::path& path, int width, int height) {
    imagingtest::writePng(path, {width, height, 0, 8}, [](int y, std::vector<std::uint8_t>& row) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            row[x] = static_cast<std::uint8_t>(x + static_cast<std::size_t>(y));
        }
    });
}

struct SizeCase {
    int width, height, max;
    int expectedWidth, expectedHeight;
};

TEST(ThumbnailSize, FitsTheLongerSideAndRoundsTheShorterToTheNearestPixel) {
    const SizeCase cases[] = {
        {4000, 3000, 360, 360, 270}, {3000, 4000, 360, 270, 360},
        {4000, 3000, 900, 900, 675}, {200, 100, 900, 200, 100},  // already fits: never enlarged
        {2, 1, 360, 2, 1},           {900, 900, 900, 900, 900},
        {1000, 333, 360, 360, 120},                                // 119.88
        {1000, 331, 360, 360, 119},                                // 119.16
        {333, 1000, 360, 120, 360},  {1001, 1000, 360, 360, 360},  // 359.64
        {10000, 3, 360, 360, 1},                                   // 0.108: never below one pixel
        {4000, 3000, 1, 1, 1},
    };
    testsupport::TemporaryAppGroup folder;
    for (const SizeCase& c : cases) {
        auto path = folder.root() / "picture.png";
        writeGreyPng(path, c.width, c.height);
        auto bitmap = thumbnail(path, c.max);
        ASSERT_TRUE(bitmap) << c.width << "x" << c.height << " at " << c.max;
        EXPECT_EQ(bitmap->width, c.expectedWidth) << c.width << "x" << c.height << " at " << c.max;
        EXPECT_EQ(bitmap->height, c.expectedHeight)
            << c.width << "x" << c.height << " at " << c.max;
        EXPECT_EQ(bitmap->stride, bitmap->width * 4);
        EXPECT_EQ(bitmap->pixels.size(), static_cast<std::size_t>(bitmap->stride) * bitmap->height);
    }
}

TEST(ThumbnailSize, IsAbsentForAMaximumBelowOnePixel) {
    auto file = testData("pngsuite/basn2c08.png");
    ASSERT_TRUE(thumbnail(file, 1));
    EXPECT_FALSE(thumbnail(file, 0));
    EXPECT_FALSE(thumbnail(file, -360));
}

// The width and height a PNG's header declares, read straight from the IHDR chunk.
std::pair<int, int> declaredSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    auto bigEndian = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {bigEndian(16), bigEndian(20)};
}

// Every intact PngSuite file (all colour types and bit depths, interlaced or not, 1x1 to 40x40)
// decodes at its own size: none is larger than 360, so none may be enlarged.
TEST(ThumbnailSize, IntactPngSuiteFilesKeepTheirOwnSize) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testData("pngsuite"))) {
        std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".png" || name[0] == 'x') {
            continue;
        }
        auto [width, height] = declaredSize(entry.path());
        auto bitmap = thumbnail(entry.path(), 360);
        ASSERT_TRUE(bitmap) << name;
        EXPECT_EQ(bitmap->width, width) << name;
        EXPECT_EQ(bitmap->height, height) << name;
        ++checked;
    }
    EXPECT_EQ(checked, 161);
}

// cdfn2c08 stores 8x32 pixels that its pHYs chunk declares four times wider than tall, and
// cdhn2c08 the reverse: shown with that ratio each would be a square. Pixels are taken as square
// here, so they keep their stored shape.
TEST(ThumbnailSize, PixelAspectRatioIsNotApplied) {
    auto flat = thumbnail(testData("pngsuite/cdfn2c08.png"), 360);
    auto high = thumbnail(testData("pngsuite/cdhn2c08.png"), 360);
    ASSERT_TRUE(flat && high);
    EXPECT_EQ(std::make_pair(flat->width, flat->height), std::make_pair(8, 32));
    EXPECT_EQ(std::make_pair(high->width, high->height), std::make_pair(32, 8));
}

}  // namespace
