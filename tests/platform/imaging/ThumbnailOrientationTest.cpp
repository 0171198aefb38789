#include "platform/imaging/Thumbnail.h"
#include "tests/platform/imaging/TestImages.h"

#include <gtest/gtest.h>

namespace {

using imaging::thumbnail;
using imagingtest::sizeText;
using imagingtest::testData;

// Every file of the public orientation set, stored in one of the eight EXIF orientations (and
// the untagged _0), must come out as its upright _1 picture: same size, and pixels that differ
// only by JPEG noise. A right transform differs from _1 by under 4/255 on average, a wrong one
// (mirrored or turned the wrong way) by over 42.
TEST(ThumbnailOrientation, EveryExifOrientationComesOutUpright) {
    for (const auto& row : imagingtest::readTable(testData("exif-orientation/orientation.tsv"))) {
        const std::string& file = row.at("file");
        std::string upright = file.substr(0, file.find('_')) + "_1.jpg";
        for (auto [max, column] : {std::pair{360, "thumb_max360"}, {900, "thumb_max900"}}) {
            auto bitmap = thumbnail(testData("exif-orientation/" + file), max);
            auto reference = thumbnail(testData("exif-orientation/" + upright), max);
            ASSERT_TRUE(bitmap && reference) << file;
            EXPECT_EQ(sizeText(*bitmap), row.at(column)) << file << " at " << max;
            EXPECT_LT(imagingtest::meanAbsoluteDifference(*bitmap, *reference), 15.0)
                << file << " (orientation " << row.at("exif_orientation") << ") at " << max;
        }
    }
}

}  // namespace
