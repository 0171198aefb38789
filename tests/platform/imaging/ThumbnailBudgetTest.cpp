#include "platform/imaging/Thumbnail.h"
#include "tests/support/HostileImages.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace hostile = testsupport::hostile;

struct BudgetCase {
    const char* what;
    const char* name;
    std::function<std::string()> make;
    // The thumbnail's size, or nullopt for none.
    std::optional<std::pair<int, int>> size;
};

// Where the decoding budget falls: what a phone or a camera writes is still shown, and a picture
// that must be decoded at full size is refused from its header once that would cost more than
// the budget, by a single row of pixels.
TEST(ThumbnailBudget, RefusesFromTheHeaderWhatCostsMoreThanTheBudget) {
    const BudgetCase cases[] = {
        // 5792 x 5792 x 3 bytes is just within the budget; two rows more are not.
        {"interlaced PNG at the budget", "a.png",
         [] { return hostile::blackPng(5792, 5792, 8, true); }, std::pair{360, 360}},
        {"interlaced PNG just beyond it", "b.png",
         [] { return hostile::blackPng(5792, 5794, 8, true); }, std::nullopt},
        {"plain PNG just beyond it", "c.png",
         [] { return hostile::blackPng(5792, 5794, 8, false); }, std::nullopt},
        // A 12-megapixel photo: progressive (every coefficient held), and baseline, which is
        // scaled while decoded and may be far larger.
        {"progressive JPEG of 4000x3000", "d.jpg",
         [] { return hostile::greyJpeg(4000, 3000, true); }, std::pair{360, 270}},
        {"baseline JPEG of 8000x6000", "e.jpg", [] { return hostile::greyJpeg(8000, 6000, false); },
         std::pair{360, 270}},
        {"progressive JPEG declaring 15000x15000", "f.jpg",
         [] { return hostile::progressiveJpegDeclaring(15000, 15000); }, std::nullopt},
        // GIF and animated WebP compose on an RGBA canvas of their full size.
        {"GIF of 300x200", "g.gif", [] { return hostile::gifOfOneColour(300, 200); },
         std::pair{300, 200}},
        {"GIF of 5000x5100", "h.gif", [] { return hostile::gifOfOneColour(5000, 5100); },
         std::nullopt},
        {"animated WebP on a 5000x5100 canvas", "i.webp",
         [] { return hostile::animatedWebpWithCanvas(5000, 5100); }, std::nullopt},
    };
    testsupport::TemporaryAppGroup folder;
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto path = folder.root() / c.name;
        std::ofstream(path, std::ios::binary) << c.make();
        auto bitmap = imaging::thumbnail(path, 360);
        ASSERT_EQ(bitmap.has_value(), c.size.has_value());
        if (bitmap) {
            EXPECT_EQ(std::pair(bitmap->width, bitmap->height), *c.size);
        }
    }
}

// A picture that could be decoded only in part is no picture, whatever follows the missing data.
TEST(ThumbnailBudget, AJpegCutShortIsAbsentEvenWithAnEndMarker) {
    testsupport::TemporaryAppGroup folder;
    auto path = folder.root() / "cut.jpg";
    std::ofstream(path, std::ios::binary) << hostile::jpegCutShortWithEndMarker();
    EXPECT_FALSE(imaging::thumbnail(path, 360));
}

// A PNG whose chunks run past the end of the file is damaged, and not handed to a decoder that
// would guess at the rest.
TEST(ThumbnailBudget, APngWhoseChunksRunPastItsEndIsAbsent) {
    EXPECT_FALSE(imaging::thumbnail(std::filesystem::path(TAVRINEL_SOURCE_DIR) /
                                        "tests/platform/imaging/fixtures/chunk-past-the-end.png",
                                    360));
}

// An AVIF whose picture has no data is no picture. Its decoder keeps a little of the nothing it
// was given, which the sanitized builds set aside as the library's own.
TEST(ThumbnailBudget, AnAvifWithoutPictureDataIsAbsent) {
    EXPECT_FALSE(imaging::thumbnail(std::filesystem::path(TAVRINEL_SOURCE_DIR) /
                                        "tests/platform/imaging/fixtures/empty-extent.avif",
                                    360));
}

// The text is never inflated; the picture it comes with is shown.
TEST(ThumbnailBudget, PngTextChunksAreSkippedAndThePictureKept) {
    testsupport::TemporaryAppGroup folder;
    auto path = folder.root() / "text.png";
    std::ofstream(path, std::ios::binary) << hostile::pngWithCompressedText(64, 16u << 20);
    auto bitmap = imaging::thumbnail(path, 360);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 16);
}

}  // namespace
