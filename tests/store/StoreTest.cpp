#include "store/PluginIndex.h"
#include "store/Store.h"
#include "tests/support/TemporaryAppGroup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // A request's reading holds only what a widget can show: slots 1 to 8.
    auto index = Store::PluginIndex::read();
    EXPECT_EQ(index->plugin(3)->id, "first");
    EXPECT_FALSE(index->plugin(0));
    EXPECT_FALSE(index->plugin(9));
    EXPECT_FALSE(index->plugin(1));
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

// Makes `path` (under the container) `size` bytes long without writing them: the file holds no
// data on the disk.
void makeSparse(const testsupport::TemporaryAppGroup& group, const std::string& path, off_t size) {
    group.write(path, "");
    int fd = ::open((group.root() / path).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0) << "the file system cannot hold a sparse file this large";
    ::close(fd);
}

TEST_F(StoreTest, FilesBeyondTheSizeLimitAreUnreadableWithoutBeingRead) {
    constexpr off_t limit = 16 * 1024 * 1024;
    const std::string index = R"({"plugins":[{"id":"a","slot":1,"name":"A"}]})";
    const std::string content = R"({"plugin":"a"})";
    struct Case {
        const char* name;
        off_t size;  // padded with spaces, or sparse from 1 GB up
        bool readable;
    };
    const Case cases[] = {
        {"at the limit", limit, true},
        {"one byte past", limit + 1, false},
        {"1 GB, sparse", off_t{1} << 30, false},
        {"1 TB, sparse", off_t{1} << 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.size > limit + 1) {
            makeSparse(group, "widgets/index.json", c.size);
            makeSparse(group, "widgets/a.json", c.size);
        } else {
            group.write("widgets/index.json",
                        index + std::string(static_cast<std::size_t>(c.size) - index.size(), ' '));
            group.write(
                "widgets/a.json",
                content + std::string(static_cast<std::size_t>(c.size) - content.size(), ' '));
        }
        EXPECT_EQ(Store::plugin(1).has_value(), c.readable);
        EXPECT_EQ(Store::content(PluginInfo{.id = "a", .name = "A"}).has_value(), c.readable);
    }
}

// Below the container, nothing leads out: a symbolic link anywhere in widgets/ that points
// outside the widgets folder (or is absolute) names nothing, as a name with ".." would. Links
// that stay inside the widgets folder are followed.
TEST_F(StoreTest, LinksDoNotLeadOutOfTheWidgetsFolder) {
    const std::string index = R"({"plugins":[{"id":"a","slot":1,"name":"A"}]})";
    const std::string content = R"({"plugin":"a"})";
    const auto outside = group.dataHome() / "outside";
    std::filesystem::create_directories(outside / "sub");
    std::ofstream(outside / "index.json") << index;
    std::ofstream(outside / "a.json") << content;
    std::ofstream(outside / "sub/a.json") << content;
    group.write("shared/a.json", content);  // inside the container, outside widgets/
    group.write("widgets/real/a.json", content);
    group.write("widgets/real/index.json", index);

    struct Case {
        const char* link;  // under widgets/
        std::filesystem::path target;
        const char* id;  // the content read through it, or null for the index
        bool readable;
    };
    const Case cases[] = {
        {"index.json", outside / "index.json", nullptr, false},
        {"index.json", "../../../outside/index.json", nullptr, false},
        {"index.json", "/proc/self/pagemap", nullptr, false},  // never ends, reports no size
        {"index.json", "real/index.json", nullptr, true},
        {"index.json", group.root() / "widgets/real/index.json", nullptr, false},  // absolute
        {"a.json", outside / "a.json", "a", false},
        {"a.json", "../shared/a.json", "a", false},
        {"a.json", "real/a.json", "a", true},
        {"a.json", "./real/../real/a.json", "a", true},
        {"sub", outside / "sub", "sub/a", false},
        {"sub", "../../../outside/sub", "sub/a", false},
        {"sub", "real", "sub/a", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.link) + " -> " + c.target.string());
        const auto link = group.root() / "widgets" / c.link;
        std::filesystem::remove(link);
        std::filesystem::create_symlink(c.target, link);
        if (c.id) {
            EXPECT_EQ(Store::content(PluginInfo{.id = c.id, .name = "A"}).has_value(), c.readable);
        } else {
            EXPECT_EQ(Store::plugin(1).has_value(), c.readable);
        }
        std::filesystem::remove(link);
    }

    // The widgets folder itself may not lead out either; it is never a link, even one that
    // stays in the container.
    std::filesystem::rename(group.root() / "widgets", group.root() / "moved");
    std::filesystem::create_directory_symlink(outside, group.root() / "widgets");
    EXPECT_FALSE(Store::plugin(1));
    EXPECT_FALSE(Store::content(PluginInfo{.id = "a", .name = "A"}));
    std::filesystem::remove(group.root() / "widgets");
    group.write("moved/index.json", index);
    group.write("moved/a.json", content);
    std::filesystem::create_directory_symlink("moved", group.root() / "widgets");
    EXPECT_FALSE(Store::plugin(1));
    EXPECT_FALSE(Store::slot(1).plugin);
}

// The container is where the system says it is, links on the way included.
TEST_F(StoreTest, TheContainerItselfMayBeALink) {
    const auto elsewhere = group.dataHome() / "elsewhere";
    std::filesystem::create_directories(elsewhere / "widgets");
    std::ofstream(elsewhere / "widgets/index.json")
        << R"({"plugins":[{"id":"a","slot":1,"name":"A"}]})";
    std::ofstream(elsewhere / "widgets/a.json") << R"({"plugin":"a"})";
    std::filesystem::remove_all(group.root());
    std::filesystem::create_directory_symlink(elsewhere, group.root());
    ASSERT_TRUE(Store::plugin(1));
    EXPECT_TRUE(Store::content(*Store::plugin(1)));
}

}  // namespace
