#include "platform/widgetd/Placements.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <ctime>
#include <map>
#include <set>

namespace widgetd {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files[entry.path().filename().string()] = testsupport::readFile(entry.path());
    }
    return files;
}

// Lowers this process's file-size limit, with SIGXFSZ ignored so that a write past it fails
// with EFBIG instead of ending the test; both come back at the end of the scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &previousAction_);
        ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
        rlimit limit = previousLimit_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
        ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct sigaction previousAction_ {};
    rlimit previousLimit_{};
};

// A save that breaks off half-way (a full disk, a crash) must leave the placements as they
// were: a file truncated in place would lose every one of them.
TEST(PlacementsFile, ASaveThatFailsHalfWayKeepsTheOldFile) {
    testsupport::TemporaryAppGroup folder;
    const fs::path path = folder.root() / "widgets.json";
    PlacementsFile file(path);
    const std::vector<Placement> old{{"A1", "k", "small", DesktopPosition{"DP-1", 0.5, 0.5}}};
    ASSERT_TRUE(file.save(old));
    const std::string before = testsupport::readFile(path);

    std::vector<Placement> many;
    for (int index = 0; index < 200; ++index) {
        many.push_back({"B" + std::to_string(index), "tavrinel.slot.1", "medium",
                        DesktopPosition{"HDMI-1", 0.25, 0.75}});
    }
    bool saved = true;
    {
        // Room for the old file, not for the new one: the write stops part of the way in.
        FileSizeLimit limit(4096);
        ASSERT_LT(before.size(), 4096u);
        saved = file.save(many);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(filesIn(folder.root()),
              (std::map<std::string, std::string>{{"widgets.json", before}}))
        << "the old file changed, or a temporary file was left behind";
    EXPECT_EQ(file.load([](const std::string& notice) { ADD_FAILURE() << notice; }), old);
}

// Two unreadable files found in the same second are both kept: the second set-aside copy
// must not take the first one's name.
TEST(PlacementsFile, UnreadableFilesSetAsideInOneSecondAreAllKept) {
    const std::set<std::string> damaged{"não é JSON", R"({"widgets": {}})",
                                        R"({"widgets": [{"id": "../x", "kind": "k",
                                                         "family": "small"}]})"};
    // The clock may turn a second between two loads; then the case proves nothing, and is
    // tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        testsupport::TemporaryAppGroup folder;
        const fs::path path = folder.root() / "widgets.json";
        PlacementsFile file(path);
        std::vector<std::string> notices;
        const std::time_t started = std::time(nullptr);
        for (const auto& text : damaged) {
            folder.write("widgets.json", text);
            EXPECT_EQ(file.load([&](const std::string& notice) { notices.push_back(notice); }),
                      std::vector<Placement>{});
        }
        if (std::time(nullptr) != started) {
            continue;
        }
        auto files = filesIn(folder.root());
        std::set<std::string> kept;
        for (const auto& [name, contents] : files) {
            EXPECT_TRUE(name.starts_with("widgets.json.ilegivel-")) << name;
            kept.insert(contents);
        }
        EXPECT_EQ(kept, damaged);
        EXPECT_EQ(files.size(), damaged.size());
        ASSERT_EQ(notices.size(), damaged.size());
        // Each notice names a copy of its own, and that copy is there.
        const std::string before = "guardei-o como ";
        std::set<std::string> named;
        for (const auto& notice : notices) {
            const auto start = notice.find(before);
            ASSERT_NE(start, std::string::npos) << notice;
            const auto from = start + before.size();
            const std::string copy = notice.substr(from, notice.find(' ', from) - from);
            EXPECT_TRUE(fs::exists(copy)) << notice;
            named.insert(copy);
        }
        EXPECT_EQ(named.size(), damaged.size());
        return;
    }
    GTEST_SKIP() << "the clock turned a second during every attempt";
}

}  // namespace
}  // namespace widgetd
