/*
 * Checks that createDirectoryWithIntermediates makes a whole chain of folders, succeeds again when
 * they already exist, and fails without harming a regular file that stands in the way.
 */
#include "platform/foundation/CreateDirectory.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

namespace {

using foundation::createDirectoryWithIntermediates;

TEST(CreateDirectory, CreatesMissingFoldersAndAcceptsAnExistingOne) {
    testsupport::TemporaryAppGroup group;
    auto nested = group.root() / "a" / "b" / "c";
    EXPECT_TRUE(createDirectoryWithIntermediates(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_TRUE(createDirectoryWithIntermediates(nested));
}

TEST(CreateDirectory, FailsWhenAFileIsInTheWay) {
    testsupport::TemporaryAppGroup group;
    group.write("file", "x");
    EXPECT_FALSE(createDirectoryWithIntermediates(group.root() / "file"));
    // Here the file blocks an intermediate step rather than the last one.
    EXPECT_FALSE(createDirectoryWithIntermediates(group.root() / "file" / "below"));
    EXPECT_EQ(testsupport::readFile(group.root() / "file"), "x");
}

}  // namespace
