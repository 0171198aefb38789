#include "platform/imaging/Thumbnail.h"
#include "tests/platform/imaging/TestImages.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using imaging::thumbnail;
using imagingtest::testData;

// The 14 damaged PngSuite files: bad signatures, corrupt or missing chunks, bad header values,
// and xcsn0g01, whose image data is intact but fails its checksum. A checksum is there to say
// the data cannot be trusted, so that one is refused like the rest.
TEST(ThumbnailFailure, DamagedPngSuiteFilesGiveNothing) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testData("pngsuite"))) {
        if (entry.path().filename().string()[0] == 'x') {
            EXPECT_FALSE(thumbnail(entry.path(), 360)) << entry.path().filename();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 14);

    // The checksum failure is found only after the last row is read; it must win every time.
    for (int i = 0; i < 200; ++i) {
        ASSERT_FALSE(thumbnail(testData("pngsuite/xcsn0g01.png"), 360)) << "attempt " << i;
    }
}

TEST(ThumbnailFailure, WhatIsNoReadablePictureGivesNothing) {
    testsupport::TemporaryAppGroup folder;
    auto root = folder.root();
    std::filesystem::create_directories(root / "folder");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    folder.write("empty.png", "");
    folder.write("notes.txt", "Lista de compras:\n- pão\n- café\n");
    // The shape of libvips' text matrix format.
    folder.write("matrix.txt", "2 2\n0 255\n255 0\n");
    // Formats only untrusted loaders read.
    folder.write("vector.svg",
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                 "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>");
    folder.write("pixels.ppm", std::string("P6\n2 1\n255\n") + std::string(6, '\x7f'));
    imagingtest::copyTruncated(testData("exif-orientation/Landscape_1.jpg"), root / "half.jpg",
                               170000);

    const char* names[] = {"",          "folder",     "pipe",       "missing.png", "empty.png",
                           "notes.txt", "matrix.txt", "vector.svg", "pixels.ppm",  "half.jpg"};
    for (const char* name : names) {
        auto path = std::string(name).empty() ? std::filesystem::path() : root / name;
        EXPECT_FALSE(thumbnail(path, 360)) << '"' << name << '"';
    }
}

// 20000x20000 one-bit grey pixels, all valid, deflated to a few tens of kilobytes. Decoding
// would work, slowly; the header alone must refuse it.
TEST(ThumbnailFailure, APictureDeclaringMoreThanTheLimitIsRefusedFromItsHeader) {
    testsupport::TemporaryAppGroup folder;
    auto path = folder.root() / "huge.png";
    imagingtest::writePng(path, {20000, 20000, 0, 1},
                          [](int, std::vector<std::uint8_t>& row) { row.assign(row.size(), 0); });
    EXPECT_FALSE(thumbnail(path, 360));
}

// A host that saves over its picture in place (truncate, then write) leaves it empty or short for
// a moment. Reading that file while it changes must give the picture or nothing: decoders that
// map the file fault on the pages it loses (SIGBUS), within a few dozen reads of these files.
TEST(ThumbnailFailure, AFileRewrittenInPlaceWhileBeingReadNeverCrashes) {
    testsupport::TemporaryAppGroup folder;
    for (const char* name :
         {"pillow/hopper.webp", "pillow/dispose_bgnd.gif", "pillow/hopper.jpg"}) {
        std::string bytes = testsupport::readFile(testData("image-edge-cases/") / name);
        auto path = folder.root() / std::filesystem::path(name).filename();
        folder.write(path.filename().string(), bytes);
        auto whole = thumbnail(path, 64);
        ASSERT_TRUE(whole) << name;

        std::atomic<bool> stop = false;
        std::thread writer([&] {
            while (!stop) {
                std::ofstream out(path, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
                out.flush();
                out.write(bytes.data() + bytes.size() / 2,
                          static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
                out.close();
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });
        for (int i = 0; i < 300; ++i) {
            auto bitmap = thumbnail(path, 64);
            if (bitmap) {
                EXPECT_EQ(bitmap->pixels, whole->pixels) << name;
            }
        }
        stop = true;
        writer.join();
    }
}

TEST(ThumbnailFailure, NothingReachesStandardError) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(testData("pngsuite"))) {
        if (entry.path().filename().string()[0] == 'x') {
            files.push_back(entry.path());
        }
    }
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(testData("image-edge-cases"))) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    imagingtest::StderrCapture capture;
    for (const auto& file : files) {
        (void)thumbnail(file, 360);
    }
    EXPECT_EQ(capture.finish(), "");
}

}  // namespace
