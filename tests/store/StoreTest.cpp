#include "store/Store.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace {

using namespace tavrinel;

class StoreTest : public ::testing::Test {
  protected:
    testsupport::TemporaryAppGroup group;
};

TEST_F(StoreTest, RootIsTheGroupContainer) {
    EXPECT_EQ(Store::root(), group.root());
}

TEST_F(StoreTest, PluginsAreTheIndexUnchanged) {
    group.write("widgets/index.json", R"({"plugins":[
        {"id":"b","slot":3,"name":"B"},{"id":"a","name":"A"},{"id":"b","slot":3,"name":"B"}]})");
    auto plugins = Store::plugins();
    ASSERT_EQ(plugins.size(), 3u);
    EXPECT_EQ(plugins[0].id, "b");
    EXPECT_EQ(plugins[1].id, "a");
    EXPECT_EQ(plugins[0], plugins[2]);
}

TEST_F(StoreTest, ASlotGoesToTheFirstEntryThatClaimsIt) {
    group.write("widgets/index.json", R"({"plugins":[
        {"id":"unplaced","name":"U"},
        {"id":"first","slot":3,"name":"First"},
        {"id":"second","slot":3,"name":"Second"},
        {"id":"zero","slot":0,"name":"Z"},
        {"id":"nine","slot":9,"name":"N"}]})");
    EXPECT_EQ(Store::plugin(3)->id, "first");
    EXPECT_EQ(Store::plugin(0)->id, "zero");  // the store answers any number asked
    EXPECT_EQ(Store::plugin(9)->id, "nine");
    EXPECT_FALSE(Store::plugin(1));
    EXPECT_FALSE(Store::plugin(-1));
}

TEST_F(StoreTest, AnUnreadableIndexMeansNoPlugins) {
    EXPECT_TRUE(Store::plugins().empty());  // missing
    group.write("widgets/index.json", R"({"plugins":[{"id":"a","slot":1,"name":"A"},{"id":"b"}]})");
    EXPECT_TRUE(Store::plugins().empty());  // one bad entry spoils the file
    EXPECT_FALSE(Store::plugin(1));

    group.write("widgets/index.json", R"({"plugins":[{"id":"a","slot":1,"name":"A"}]})");
    EXPECT_EQ(Store::plugin(1)->id, "a");  // repaired: read again, nothing remembered

    std::filesystem::remove(group.root() / "widgets/index.json");
    std::filesystem::create_directory(group.root() / "widgets/index.json");
    EXPECT_TRUE(Store::plugins().empty());  // a folder in the file's place
}

TEST_F(StoreTest, ContentIsReadFromTheIdsFile) {
    group.write("widgets/clima.json", R"({"plugin":"something-else","title":"22"})");
    group.write("widgets/fotos/viagem.json", R"({"plugin":"fotos/viagem"})");
    group.write("widgets/.json", R"({"plugin":""})");

    auto clima = Store::content(PluginInfo{.id = "clima", .name = "Clima"});
    ASSERT_TRUE(clima);
    EXPECT_EQ(clima->plugin, "something-else");  // used as published
    EXPECT_EQ(clima->title, "22");
    EXPECT_EQ(Store::content(PluginInfo{.id = "fotos/viagem", .name = "F"})->plugin,
              "fotos/viagem");
    EXPECT_EQ(Store::content(PluginInfo{.id = "", .name = "E"})->plugin, "");
    EXPECT_FALSE(Store::content(PluginInfo{.id = "missing", .name = "M"}));

    group.write("widgets/broken.json", R"({"plugin":"broken","running":1})");
    EXPECT_FALSE(Store::content(PluginInfo{.id = "broken", .name = "B"}));
}

// Identifiers come from the host's files: one that would lead outside widgets/ reads as missing,
// even when the file it names exists and is valid.
TEST_F(StoreTest, ContentStaysInsideTheWidgetsFolder) {
    const std::string valid = R"({"plugin":"x"})";
    group.write("outside.json", valid);
    group.write("widgets/inside.json", valid);
    group.write("widgets/sub/inside.json", valid);
    group.write("widgets/...json", valid);
    std::filesystem::create_directories(group.dataHome() / "etc");
    std::ofstream(group.dataHome() / "etc/secret.json") << valid;

    struct Case {
        std::string id;
        bool readable;
    };
    const Case cases[] = {
        {"inside", true},
        {"sub/inside", true},
        {"sub/../inside", true},
        {"./sub//inside", true},
        {"..", true},  // names the file "...json", inside the folder
        {"../outside", false},
        {"sub/../../outside", false},
        {"../widgets/inside", false},
        {(group.dataHome() / "etc/secret").string(), false},
        {std::string("inside\0/../../outside", 22), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Store::content(PluginInfo{.id = c.id, .name = "X"}).has_value(), c.readable);
    }
}

}  // namespace
