/*
 * Checks that writeAtomically either leaves exactly the given bytes at the destination or returns
 * false and changes nothing. Each test works in its own scratch folder and reads the result back
 * from disk. Listing the folder with namesIn matters as much as the contents, since a leftover
 * temporary file would show up as an extra name.
 */
#include "platform/foundation/AtomicWrite.h"
#include "tests/support/TemporaryAppGroup.h"
#include "tests/support/WithoutPermissionOverride.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <set>

namespace {

namespace fs = std::filesystem;
using foundation::writeAtomically;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(AtomicWrite, CreatesOrReplacesTheFileWithExactlyTheBytes) {
    testsupport::TemporaryAppGroup group;
    auto root = group.root();
    // The mode of a new file depends on the process mask, so it is pinned: 0666 without 022 gives
    // the 0644 expected below.
    mode_t previousMask = ::umask(022);
    // The explicit length keeps the zero byte; without it the string would end after "a".
    const std::string binary("a\0b\n\xff", 5);
    // The first round creates the file and the later ones replace it, from no bytes up to 1048576.
    for (const std::string& contents :
         {std::string(), std::string("first"), binary, std::string(1 << 20, 'z')}) {
        ASSERT_TRUE(writeAtomically(root / "file", contents));
        EXPECT_EQ(testsupport::readFile(root / "file"), contents);
    }
    struct stat status {};
    ASSERT_EQ(::stat((root / "file").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    ::umask(previousMask);
    EXPECT_EQ(namesIn(root), std::set<std::string>{"file"});
}

TEST(AtomicWrite, ReplacesALinkInsteadOfWritingThroughIt) {
    testsupport::TemporaryAppGroup group;
    auto root = group.root();
    group.write("target", "untouched");
    fs::create_symlink(root / "target", root / "link");
    ASSERT_TRUE(writeAtomically(root / "link", "new"));
    EXPECT_FALSE(fs::is_symlink(root / "link"));
    EXPECT_EQ(testsupport::readFile(root / "link"), "new");
    EXPECT_EQ(testsupport::readFile(root / "target"), "untouched");
}

TEST(AtomicWrite, AcceptsTheLongestFileName) {
    testsupport::TemporaryAppGroup group;
    // 255 bytes is the usual Linux limit for one name, so a temporary name made by lengthening the
    // destination's would be refused here.
    std::string name(255, 'n');
    ASSERT_TRUE(writeAtomically(group.root() / name, "x"));
    EXPECT_EQ(namesIn(group.root()), std::set<std::string>{name});
}

// Each way of failing, before and after the temporary file exists, must return false, leave
// what stood at the destination alone, and leave no temporary file behind.
TEST(AtomicWrite, FailuresLeaveNoTemporaryFileAndTheOldContents) {
    testsupport::TemporaryAppGroup group;
    auto root = group.root();

    EXPECT_FALSE(writeAtomically(root / "missing" / "file", "x"));
    EXPECT_FALSE(fs::exists(root / "missing"));

    fs::create_directories(root / "occupied" / "file" / "child");
    EXPECT_FALSE(writeAtomically(root / "occupied" / "file", "x"));  // rename onto a folder fails
    EXPECT_EQ(namesIn(root / "occupied"), std::set<std::string>{"file"});

    group.write("full/file", "old");
    struct sigaction ignore {
    }, previous{};
    // By default, going past RLIMIT_FSIZE kills the process with SIGXFSZ; with the signal ignored,
    // the write call fails instead and the error can be tested.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit limit{}, saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Copying the saved limits keeps the hard limit as it was, which lets the soft limit be raised
    // again afterwards.
    limit = saved;
    limit.rlim_cur = 4;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result is kept and checked only after the limit and the signal are restored, because a
    // failure report written to a file would fall under the 4-byte limit too.
    bool writtenPastTheLimit = writeAtomically(root / "full" / "file", "longer than four bytes");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(writtenPastTheLimit);
    EXPECT_EQ(namesIn(root / "full"), std::set<std::string>{"file"});
    EXPECT_EQ(testsupport::readFile(root / "full" / "file"), "old");

    group.write("readonly/file", "old");
    fs::permissions(root / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
    testsupport::runWithoutPermissionOverride([&] {
        // Proves that the folder really refuses new files; if this creation worked, the two
        // expectations below would say nothing about permissions.
        ASSERT_LT(::creat((root / "readonly" / "probe").c_str(), 0600), 0) << "folder writable";
        EXPECT_FALSE(writeAtomically(root / "readonly" / "file", "x"));
        EXPECT_FALSE(writeAtomically(root / "readonly" / "other", "x"));
    });
    fs::permissions(root / "readonly", fs::perms::owner_all);
    EXPECT_EQ(namesIn(root / "readonly"), std::set<std::string>{"file"});
    EXPECT_EQ(testsupport::readFile(root / "readonly" / "file"), "old");
}

}  // namespace
