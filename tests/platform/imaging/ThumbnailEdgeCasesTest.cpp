#include "platform/imaging/Thumbnail.h"
#include "tests/platform/imaging/TestImages.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using imaging::thumbnail;
using imagingtest::sizeText;
using imagingtest::testData;

// One row of image-edge-cases/cases.tsv, whose last column states what the project expects in
// a few fixed phrasings: "absent ...", a size such as "upright 1x2" (otherwise the stored size),
// "pixels match <file>", "equal pixel for pixel to <file>", "mean RGB about (r,g,b)".
void checkCase(const imagingtest::TableRow& row, int max) {
    const std::string& file = row.at("file");
    const std::string& expect = row.at("project_expect");
    SCOPED_TRACE(file + " at " + std::to_string(max) + ": " + expect);
    auto path = testData("image-edge-cases/" + file);
    auto bitmap = thumbnail(path, max);
    if (expect.rfind("absent", 0) == 0) {
        EXPECT_FALSE(bitmap);
        return;
    }
    ASSERT_TRUE(bitmap);

    std::smatch match;
    std::regex size(R"((\d+x\d+))");
    std::string expectedSize =
        std::regex_search(expect, match, size) ? match[1].str() : row.at("stored_size");
    EXPECT_EQ(sizeText(*bitmap), expectedSize);

    if (std::regex_search(expect, match, std::regex(R"(pixels match (\S+))"))) {
        auto reference = thumbnail(path.parent_path() / match[1].str(), max);
        ASSERT_TRUE(reference);
        EXPECT_LT(imagingtest::meanAbsoluteDifference(*bitmap, *reference), 15.0);
    }
    if (std::regex_search(expect, match, std::regex(R"(pixel for pixel to (\S+))"))) {
        auto reference = thumbnail(testData("image-edge-cases/" + match[1].str()), max);
        ASSERT_TRUE(reference);
        EXPECT_EQ(bitmap->pixels, reference->pixels);
    }
    if (std::regex_search(expect, match, std::regex(R"(mean RGB about \((\d+),(\d+),(\d+)\))"))) {
        auto mean = imagingtest::meanColour(*bitmap);
        EXPECT_NEAR(mean.red, std::stoi(match[1].str()), 8);
        EXPECT_NEAR(mean.green, std::stoi(match[2].str()), 8);
        EXPECT_NEAR(mean.blue, std::stoi(match[3].str()), 8);
    }
}

// Damaged files, orientation in JPEG and WebP, the first frame of animations, a decompression
// bomb, broken metadata on a good picture: each file of the shared edge-case set, at both sizes
// the layouts ask for.
TEST(ThumbnailEdgeCases, EachFileOfTheSharedSetGivesWhatTheTableExpects) {
    auto rows = imagingtest::readTable(testData("image-edge-cases/cases.tsv"));
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        for (int max : {360, 900}) {
            checkCase(row, max);
        }
    }
}

}  // namespace
