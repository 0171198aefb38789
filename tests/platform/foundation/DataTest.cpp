#include "platform/foundation/Data.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
