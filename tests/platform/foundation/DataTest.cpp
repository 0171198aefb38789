#include "platform/foundation/Data.h"
#include "tests/support/TemporaryAppGroup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

using foundation::Data;

TEST(Data, ReadsWholeFilesOfAnySizeWithZeroedSlack) {
    testsupport::TemporaryAppGroup group;
    for (std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 100000u}) {
        std::string contents(size, 'x');
        for (std::size_t i = 0; i < size; ++i) {
            contents[i] = static_cast<char>('a' + i % 26);
        }
        group.write("file", contents);
        auto data = Data::contentsOfFile(group.root() / "file");
        ASSERT_TRUE(data) << size;
        EXPECT_EQ(data->view(), contents);
        EXPECT_EQ(data->capacity(), size + Data::slack);
        for (std::size_t i = size; i < data->capacity(); ++i) {
            ASSERT_EQ(data->bytes()[i], '\0');
        }
    }
}

TEST(Data, IsAbsentForWhatIsNotAReadableRegularFile) {
    testsupport::TemporaryAppGroup group;
    auto root = group.root();
    std::filesystem::create_directories(root / "folder");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    group.write("secret", "x");
    std::filesystem::permissions(root / "secret", std::filesystem::perms::none);

    EXPECT_FALSE(Data::contentsOfFile(root / "missing"));
    EXPECT_FALSE(Data::contentsOfFile(root / "folder"));
    EXPECT_FALSE(Data::contentsOfFile(root / "pipe"));  // must not block waiting for a writer
    if (::geteuid() != 0) {
        EXPECT_FALSE(Data::contentsOfFile(root / "secret"));
    }
}

// A file larger than the limit is refused; one that reports no size (kernel files, some of
// which never end) is read only as far as the limit allows.
TEST(Data, StopsAtTheSizeLimit) {
    testsupport::TemporaryAppGroup group;
    group.write("ten", "0123456789");
    struct Case {
        std::filesystem::path path;
        std::size_t limit;
        bool readable;
    };
    const Case cases[] = {
        {group.root() / "ten", 10, true},
        {group.root() / "ten", 9, false},
        {"/proc/self/status", 1 << 20, true},  // reports 0 bytes, holds about a kilobyte
        {"/proc/self/status", 100, false},
        {"/proc/self/pagemap", 1 << 20, false},  // reports 0 bytes, never ends in practice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + " within " + std::to_string(c.limit));
        auto data = Data::contentsOfFile(c.path, c.limit);
        ASSERT_EQ(data.has_value(), c.readable);
        if (data) {
            EXPECT_LE(data->size(), c.limit);
            EXPECT_GT(data->size(), 0u);
        }
    }
}

// The small-file reader: a file shorter than its first read, one that fills it exactly, and
// larger ones joined from the two reads, each within and past its limit.
TEST(Data, ReadsSmallFilesInOneReadAndLargerOnesWhole) {
    testsupport::TemporaryAppGroup group;
    constexpr std::size_t firstRead = 16;
    struct Case {
        std::size_t size;
        std::size_t limit;
        bool readable;
    };
    const Case cases[] = {
        {0, 100, true},      {5, 100, true},  {16, 100, true},     {17, 100, true},
        {5000, 10000, true}, {5, 5, true},    {5, 4, false},       {16, 16, true},
        {17, 16, false},     {40, 39, false}, {5000, 4999, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes within " + std::to_string(c.limit));
        std::string contents(c.size, 'x');
        for (std::size_t i = 0; i < c.size; ++i) {
            contents[i] = static_cast<char>('a' + i % 26);
        }
        group.write("file", contents);
        int fd = ::open((group.root() / "file").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        auto data = Data::contentsOfOpenSmallFile(fd, firstRead, c.limit);
        ::close(fd);
        ASSERT_EQ(data.has_value(), c.readable);
        if (data) {
            EXPECT_EQ(data->view(), contents);
            for (std::size_t i = c.size; i < data->capacity(); ++i) {
                ASSERT_EQ(data->bytes()[i], '\0');
            }
        }
    }

    // Not a file: a folder gives nothing, a pipe without a writer an empty reading at once.
    std::filesystem::create_directories(group.root() / "folder");
    ASSERT_EQ(::mkfifo((group.root() / "pipe").c_str(), 0600), 0);
    int folder = ::open((group.root() / "folder").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(Data::contentsOfOpenSmallFile(folder, firstRead, 100));
    ::close(folder);
    int pipe = ::open((group.root() / "pipe").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    auto fromPipe = Data::contentsOfOpenSmallFile(pipe, firstRead, 100);
    ::close(pipe);
    ASSERT_TRUE(fromPipe);
    EXPECT_EQ(fromPipe->size(), 0u);
}

}  // namespace
