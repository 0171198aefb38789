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

}  // namespace
