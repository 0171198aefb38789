/*
 * Checks that a path resolved beneath an open folder can never lead outside it, whether through
 * "..", an absolute path or a symbolic link. One tree with links of each kind is built, then every
 * path is tried with openBeneath and openBeneathByWalking, whose expected results differ only for
 * relative links that stay inside.
 */
#include "platform/foundation/OpenBeneath.h"
#include "tests/support/TemporaryAppGroup.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Both ways of resolving beneath a folder against one tree: the kernel's check, which follows
// relative links that stay inside, and the walk kept for older kernels, which follows none.
TEST(OpenBeneath, NothingOutsideTheFolderCanBeOpened) {
    testsupport::TemporaryAppGroup group;
    const fs::path base = group.root() / "base";
    group.write("base/file", "in");
    group.write("base/sub/file", "in");
    group.write("secret", "out");
    fs::create_symlink("sub/file", base / "inside");
    fs::create_directory_symlink("sub", base / "subLink");
    fs::create_symlink("../secret", base / "up");
    fs::create_symlink(group.root() / "secret", base / "absolute");
    // The target lies inside the folder, yet both ways must refuse it: an absolute link restarts
    // at the root, whatever it ends at.
    fs::create_symlink(base / "file", base / "absoluteInside");
    fs::create_directory_symlink(group.root(), base / "outLink");

    struct Case {
        const char* path;
        bool opensBeneath;
        bool opensByWalking;
    };
    // Going up is allowed as long as it stays within the folder: "sub/.." ends at the folder
    // itself, while "sub/../../secret" climbs one step further and is refused.
    const Case cases[] = {
        {"file", true, true},
        {"sub/file", true, true},
        {"./sub//file", true, true},
        {"sub/../file", true, true},
        {"sub/..", true, true},  // the folder itself
        {"inside", true, false},
        {"subLink/file", true, false},
        {"..", false, false},
        {"../secret", false, false},
        {"sub/../../secret", false, false},
        {"up", false, false},
        {"absolute", false, false},
        {"absoluteInside", false, false},
        {"outLink/secret", false, false},
        {"/etc/hostname", false, false},
        {"", false, false},
        {"missing", false, false},
    };
    // O_PATH gives a descriptor that cannot be read from but can serve as the starting point for
    // resolving other paths.
    foundation::FileDescriptor folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(bool(foundation::openBeneath(folder.get(), c.path, O_RDONLY)), c.opensBeneath);
        EXPECT_EQ(bool(foundation::openBeneathByWalking(folder.get(), c.path, O_RDONLY)),
                  c.opensByWalking);
    }
}

}  // namespace
