#include "platform/imaging/Thumbnail.h"
#include "tests/platform/imaging/TestImages.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <latch>
#include <optional>
#include <thread>

namespace {

using imaging::thumbnail;
using imagingtest::testData;

// Whether a shared object whose file name contains `name` is mapped into this process.
bool mapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// This program runs in a fresh process (ctest starts one per test), so the first thumbnail
// here is the first of the process: it finds libvips unloaded, and several threads race to
// start it.
TEST(ThumbnailStartup, LibvipsIsLoadedByTheFirstDecodeOnlyAndStartsOnceUnderRacingThreads) {
    ASSERT_FALSE(mapped("libvips.so")) << "run this test in a process of its own";
    imagingtest::StderrCapture capture;

    // Nothing to decode: libvips stays out of the process.
    testsupport::TemporaryAppGroup folder;
    EXPECT_FALSE(thumbnail("", 360));
    EXPECT_FALSE(thumbnail(folder.root(), 360));
    EXPECT_FALSE(thumbnail(folder.root() / "missing.jpg", 360));
    EXPECT_FALSE(thumbnail(testData("exif-orientation/Landscape_1.jpg"), 0));
    EXPECT_FALSE(mapped("libvips.so"));

    const std::filesystem::path files[] = {
        testData("exif-orientation/Landscape_6.jpg"),
        testData("image-edge-cases/pillow/hopper_orientation_5.webp"),
        testData("image-edge-cases/image-webp/random_lossless.webp"),
        testData("image-edge-cases/pillow/truncated_jpeg.jpg"),
        testData("pngsuite/basn6a16.png"),
        testData("pngsuite/xcsn0g01.png"),
        testData("image-edge-cases/pillow/dispose_bgnd.gif"),
        testData("image-edge-cases/pillow/decompression_bomb.gif"),
    };
    constexpr std::size_t count = std::size(files);
    std::optional<imaging::Bitmap> results[count];
    std::latch ready(count);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            results[i] = thumbnail(files[i], 360);
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(capture.finish(), "");
    EXPECT_TRUE(mapped("libvips.so"));

    // Each result equals what the same call gives once libvips is running.
    for (std::size_t i = 0; i < count; ++i) {
        auto again = thumbnail(files[i], 360);
        ASSERT_EQ(results[i].has_value(), again.has_value()) << files[i];
        if (again) {
            EXPECT_EQ(results[i]->width, again->width) << files[i];
            EXPECT_EQ(results[i]->pixels, again->pixels) << files[i];
        }
    }
    EXPECT_TRUE(results[0] && results[1] && results[2] && results[4] && results[6]);
    EXPECT_FALSE(results[3] || results[5] || results[7]);

    // Of libvips' loadable modules only HEIF is opened: the others hold untrusted loaders.
    for (const char* module : {"vips-magick", "vips-poppler", "vips-openslide", "vips-jxl"}) {
        EXPECT_FALSE(mapped(module)) << module;
    }
}

}  // namespace
