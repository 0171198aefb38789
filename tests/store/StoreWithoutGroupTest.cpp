#include "store/Store.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace tavrinel;

// A program without the group entitlement sees no folder, even when the files are there.
TEST(StoreWithoutGroup, SeesNothing) {
    testsupport::TemporaryAppGroup group;
    group.write("widgets/index.json", R"({"plugins":[{"id":"a","slot":1,"name":"A"}]})");
    group.write("widgets/a.json", R"({"plugin":"a"})");

    EXPECT_FALSE(Store::root());
    EXPECT_TRUE(Store::plugins().empty());
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_FALSE(Store::plugin(slot));
    }
    EXPECT_FALSE(Store::content(PluginInfo{.id = "a", .name = "A"}));
}

// Nor has it a folder to leave command files in: a send writes nothing anywhere.
TEST(StoreWithoutGroup, SendsNothing) {
    testsupport::TemporaryAppGroup group;
    std::filesystem::remove_all(group.dataHome() / "group-containers");
    Store::send("p", "a");
    EXPECT_TRUE(std::filesystem::is_empty(group.dataHome()));
}

}  // namespace
