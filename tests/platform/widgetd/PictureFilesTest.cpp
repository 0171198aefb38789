// The round's files put in place: what each name holds afterwards, and that no temporary file
// stays behind, whether the name was free, held another file, or already held this one.
#include "platform/widgetd/PictureFiles.h"
#include "tests/support/TemporaryFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace widgetd {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, reached in two ways: the functions under test get a
// descriptor and bare names, while the helpers go through the path.
class PictureFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // O_PATH gives a handle that only marks the place, which is enough for calls that take a
        // directory descriptor and a name relative to it.
        folder_ = ::open(folderPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder_, 0);
    }
    void TearDown() override { ::close(folder_); }

    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the text is in the
        // file before the next step runs.
        std::ofstream(folderPath_ / name) << text;
    }
    std::string read(const std::string& name) {
        std::ifstream in(folderPath_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    ino_t inode(const std::string& name) {
        struct stat status {};
        // A name that is missing gives 0, so two missing names would compare as equal; compare
        // inodes only where the files are known to exist.
        return ::stat((folderPath_ / name).c_str(), &status) == 0 ? status.st_ino : 0;
    }
    std::vector<std::string> names() {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folderPath_)) {
            found.push_back(entry.path().filename().string());
        }
        // Directory iteration has no set order, and the tests compare whole lists.
        std::sort(found.begin(), found.end());
        return found;
    }

    // Must stay declared before folderPath_, which is a reference initialised from it.
    testsupport::TemporaryFolder temporary_{"picture-files"};
    const fs::path& folderPath_ = temporary_.path();
    int folder_ = -1;
};

TEST_F(PictureFiles, EachNameEndsHoldingItsFileAndNoTemporaryStays) {
    struct Case {
        const char* what;
        std::function<void()> before;
        std::function<bool()> act;
        std::string expectedText;
        bool sameFileAsSource;
    };
    // The name under which a file for b.png is prepared. Creating it beforehand imitates an
    // interrupted write, which must not block the next one.
    const std::string leftover = temporaryName("b.png");
    // The link over a link to the same file is the subtle case: POSIX rename does nothing when
    // both names already are the same file, and would leave the temporary name behind.
    const std::vector<Case> cases{
        {"bytes where there was nothing", [] {},
         [this] { return replaceFile(folder_, "b.png", "new"); }, "new", false},
        {"bytes over an older file", [this] { write("b.png", "old"); },
         [this] { return replaceFile(folder_, "b.png", "new"); }, "new", false},
        {"bytes over what a write cut short left", [&] { write(leftover, "half"); },
         [this] { return replaceFile(folder_, "b.png", "new"); }, "new", false},
        {"a link where there was nothing", [] {},
         [this] { return linkFile(folder_, "a.png", "b.png"); }, "source", true},
        {"a link over an older file", [this] { write("b.png", "old"); },
         [this] { return linkFile(folder_, "a.png", "b.png"); }, "source", true},
        {"a link over a link to the same file",
         [this] { ::linkat(folder_, "a.png", folder_, "b.png", 0); },
         [this] { return linkFile(folder_, "a.png", "b.png"); }, "source", true},
        {"a link over what a write cut short left", [&] { write(leftover, "half"); },
         [this] { return linkFile(folder_, "a.png", "b.png"); }, "source", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // The cases share one folder, so it is emptied first. names() returns a finished list, so
        // removing files does not disturb an iteration under way.
        for (const auto& name : names()) {
            fs::remove(folderPath_ / name);
        }
        write("a.png", "source");
        test.before();
        ASSERT_TRUE(test.act());
        EXPECT_EQ(read("b.png"), test.expectedText);
        // A hard link shares its source's inode, while replaced bytes must be a file of their own
        // even if the text were equal.
        EXPECT_EQ(inode("b.png") == inode("a.png"), test.sameFileAsSource);
        // Writing through an existing link instead of replacing the name would change the source
        // too.
        EXPECT_EQ(read("a.png"), "source");
        EXPECT_EQ(names(), (std::vector<std::string>{"a.png", "b.png"}));
    }
}

TEST_F(PictureFiles, ALinkToAMissingFileFailsAndLeavesTheTargetAsItWas) {
    // a.png is deliberately not created; the failure must show before b.png is touched.
    write("b.png", "old");
    EXPECT_FALSE(linkFile(folder_, "a.png", "b.png"));
    EXPECT_EQ(read("b.png"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"b.png"});
}

}  // namespace
}  // namespace widgetd
