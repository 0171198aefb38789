/*
 * Fills a temporary group with real images, a text file and links, then asks Store::image for each
 * name with a size limit. A table pairs each request with the expected width and height, or with
 * nothing when the result must be null.
 */
#include "store/StoreImage.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrinel;

TEST(StoreImage, ThumbnailsStayBoundedUprightAndInsideTheWidgetsFolder) {
    testsupport::TemporaryAppGroup group;
    const std::filesystem::path data(TAVRINEL_TESTDATA_DIR);
    const std::string rotated = testsupport::readFile(data / "exif-orientation/Landscape_6.jpg");
    group.write("widgets/fotos/paraty.jpg", rotated);
    // The same valid photo is placed outside widgets/, so a refusal there is due to its location
    // and not its contents.
    group.write("outside.jpg", rotated);
    group.write("widgets/pequena.png", testsupport::readFile(data / "pngsuite/s32n3p04.png"));
    group.write("widgets/notas.txt", "não é imagem");
    // Links: out of the container, out of the widgets folder, and one that stays inside.
    const auto outside = group.dataHome() / "fotos";
    std::filesystem::create_directories(outside);
    std::filesystem::copy_file(group.root() / "outside.jpg", outside / "paraty.jpg");
    std::filesystem::create_symlink(outside / "paraty.jpg", group.root() / "widgets/fora.jpg");
    std::filesystem::create_symlink("../outside.jpg", group.root() / "widgets/acima.jpg");
    std::filesystem::create_directory_symlink(outside, group.root() / "widgets/pasta");
    std::filesystem::create_symlink("fotos/paraty.jpg", group.root() / "widgets/atalho.jpg");

    struct Case {
        std::optional<std::string> name;
        int max;
        // Empty when no image may come back.
        std::optional<std::pair<int, int>> size;
    };
    // The limit applies to the longer side and the shape is kept: the 3:2 photo gives 360 by 240
    // at 360 and 900 by 600 at 900, while the 32 by 32 picture stays as it is.
    const Case cases[] = {
        {"fotos/paraty.jpg", 360, {{360, 240}}},  // stored on its side, comes back upright
        {"fotos/paraty.jpg", 900, {{900, 600}}},
        {"pequena.png", 900, {{32, 32}}},  // never enlarged
        {std::nullopt, 360, std::nullopt},
        {"", 360, std::nullopt},  // the folder itself
        {"falta.jpg", 360, std::nullopt},
        {"notas.txt", 360, std::nullopt},
        {"../outside.jpg", 360, std::nullopt},
        {(group.root() / "outside.jpg").string(), 360, std::nullopt},
        {"fora.jpg", 360, std::nullopt},
        {"acima.jpg", 360, std::nullopt},
        {"pasta/paraty.jpg", 360, std::nullopt},
        {"atalho.jpg", 360, {{360, 240}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        auto image = Store::image(c.name, c.max);
        // Must be an ASSERT: past it, a non-null image guarantees that c.size holds a value to
        // dereference.
        ASSERT_EQ(image != nullptr, c.size.has_value());
        if (image) {
            EXPECT_EQ(image->width, c.size->first);
            EXPECT_EQ(image->height, c.size->second);
        }
    }
}

}  // namespace
