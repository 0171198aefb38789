/*
 * Exercises on a real filesystem what the widget host keeps on disk: its own folders, the
 * placements file and its log. The tests share a fixture that supplies a temporary home folder and
 * a helper that reads a file whole. A test first arranges files, folders or symbolic links under
 * that home, then calls the host code, and finally inspects what landed on disk, what was returned
 * and what was reported. Several cases hinge on where a write ends up, so they check the place a
 * link points to as well as the intended path.
 */
#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/OwnFolder.h"
#include "platform/widgetd/Placements.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace widgetd {
namespace {

namespace fs = std::filesystem;

// The test framework builds a new fixture object for each test, so the members below are not
// shared between tests.
class HostFiles : public ::testing::Test {
  protected:
    // A file that cannot be opened reads as an empty string rather than failing the test.
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Must stay declared before home_, which is bound to this object's path, since members are
    // initialised in declaration order.
    testsupport::TemporaryFolder temporary_{"host-files"};
    const fs::path& home_ = temporary_.path();
};

// A link where one of the host's own folders should be is named and not gone through, wherever
// it stands; the user's own folder above them may be a link.
TEST_F(HostFiles, OwnFoldersAreNeverReachedThroughALink) {
    const fs::path elsewhere = home_ / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* what;
        // Relative to the home folder, and also the text a refusal must contain.
        fs::path link;  // made a link to `elsewhere` first; empty for none
        bool refused;
    };
    const Case cases[] = {
        {"fresh", {}, false},
        {"the last folder a link", "cache/tavrinel/widgets", true},
        {"a middle folder a link", "cache/tavrinel", true},
        {"the user's folder a link", "cache", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Removing a link deletes the link and not what it points to, so the target folder is
        // emptied separately on the next line.
        fs::remove_all(home_ / "cache");
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        if (!test.link.empty()) {
            fs::create_directories((home_ / test.link).parent_path());
            fs::create_directory_symlink(elsewhere, home_ / test.link);
        }
        // The two arguments are held to different rules: a link at the first is followed, while
        // one at either component of the second is refused.
        auto opened = openOwnFolder(home_ / "cache", "tavrinel/widgets");
        if (test.refused) {
            ASSERT_TRUE(std::holds_alternative<std::string>(opened));
            EXPECT_NE(std::get<std::string>(opened).find("link simbólico"), std::string::npos);
            EXPECT_NE(std::get<std::string>(opened).find(test.link.string()), std::string::npos);
            // With the middle folder a link, creating "widgets" before checking would leave it in
            // here, so the refusal has to come first.
            EXPECT_TRUE(fs::is_empty(elsewhere));
        } else {
            ASSERT_TRUE(std::holds_alternative<foundation::FileDescriptor>(opened))
                << std::get<std::string>(opened);
            const auto& folder = std::get<foundation::FileDescriptor>(opened);
            std::ofstream(pathThrough(folder) / "picture.png") << "png";
            EXPECT_EQ(read(home_ / "cache/tavrinel/widgets/picture.png"), "png");
            // Looks at the intermediate folder, not the last one: it too must be open to its owner
            // alone (0700). The mask leaves out the set-id and sticky bits.
            EXPECT_EQ(fs::status(home_ / "cache/tavrinel").permissions() & fs::perms::all,
                      fs::perms::owner_all);
        }
    }
}

// Writing through the open folder keeps going to it when its path is swapped for a link later.
TEST_F(HostFiles, APathThroughTheOpenFolderOutlivesASwap) {
    auto opened = openOwnFolder(home_, "tavrinel");
    const auto& folder = std::get<foundation::FileDescriptor>(opened);
    // An open descriptor refers to the folder itself, not to its name, so it follows the rename,
    // and the link put at the old name has no effect on it.
    fs::rename(home_ / "tavrinel", home_ / "moved");
    fs::create_directories(home_ / "elsewhere");
    fs::create_directory_symlink(home_ / "elsewhere", home_ / "tavrinel");
    std::ofstream(pathThrough(folder) / "widgets.json") << "{}";
    EXPECT_TRUE(fs::exists(home_ / "moved/widgets.json"));
    EXPECT_TRUE(fs::is_empty(home_ / "elsewhere"));
}

// A placements file is read up to 1 MiB (a hundred widgets take some 20 KiB); one byte more and
// it is set aside unread, as any file that cannot be read as placements.
TEST_F(HostFiles, APlacementsFilePastItsLimitIsSetAsideUnread) {
    const fs::path file = home_ / "widgets.json";
    const std::string widgets =
        R"({"widgets": [{"id": "AB12", "kind": "tavrinel.slot.1", "family": "small"}]})";
    for (const std::size_t size : {std::size_t{1024 * 1024}, std::size_t{1024 * 1024 + 1}}) {
        SCOPED_TRACE(size);
        // Trailing spaces are valid JSON whitespace, so both files hold the same single widget and
        // differ only in size. The temporary stream closes at the end of the statement, which
        // flushes the bytes before the size is measured.
        std::ofstream(file) << widgets << std::string(size - widgets.size(), ' ');
        ASSERT_EQ(fs::file_size(file), size);
        std::vector<std::string> notices;
        // Being set aside shows in three ways: no placements returned, exactly one notice, and
        // nothing left under the original name.
        auto placements = PlacementsFile(file).load(
            [&](const std::string& notice) { notices.push_back(notice); });
        const bool read = size <= 1024 * 1024;
        EXPECT_EQ(placements.size(), read ? 1u : 0u);
        EXPECT_EQ(notices.size(), read ? 0u : 1u);
        EXPECT_EQ(fs::exists(file), read);
    }
}

TEST_F(HostFiles, TheLogKeepsWhatAPersonActsOnUnderItsLimit) {
    const fs::path file = home_ / "state/tavrinel/widgetd.log";
    // With verbose off, debug lines are dropped while plain, warning and error lines are kept. The
    // last two carry a prefix after the time stamp, and a plain line has none.
    HostLog quiet(file, {.verbose = false, .fileLimit = 400});
    quiet.write("colocado A");
    quiet.debug("rodada 1: 1 desenho(s)");
    quiet.warning("widget A: fica a última imagem boa");
    quiet.error("não consegui gravar");
    const std::string text = read(file);
    EXPECT_NE(text.find(" colocado A\n"), std::string::npos);
    EXPECT_EQ(text.find("rodada"), std::string::npos);
    EXPECT_NE(text.find(" aviso: widget A"), std::string::npos);
    EXPECT_NE(text.find(" erro: não consegui"), std::string::npos);

    HostLog verbose(file, {.verbose = true, .fileLimit = 400});
    verbose.debug("rodada 2: 0 desenho(s)");
    EXPECT_NE(read(file).find("rodada 2"), std::string::npos);

    // Past the limit, the file becomes the one older file; the line before the limit stays.
    for (int line = 0; line < 40; ++line) {
        // With a stamp and space of 25 bytes, these lines take 33 or 34 bytes each, about 1350 in
        // all. That overflows 400 bytes several times, so a second older file would have appeared
        // if more than one were kept.
        verbose.write("linha " + std::to_string(line));
    }
    EXPECT_LE(fs::file_size(file), 400u);
    EXPECT_LE(fs::file_size(home_ / "state/tavrinel/widgetd.log.1"), 400u);
    EXPECT_NE(read(file).find("linha 39\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(home_ / "state/tavrinel/widgetd.log.2"));
    // Exactly at the limit a line still fits; one byte more goes to a fresh file.
    fs::remove(file);
    // Stands in for the stamp's length only. Ten characters and the newline make the 11 added to
    // it, so the first line fills the 36 bytes exactly and the next must start a new file.
    const std::string stampAndSpace(25, ' ');
    HostLog exact(file, {.fileLimit = stampAndSpace.size() + 11});
    exact.write("0123456789");
    EXPECT_EQ(fs::file_size(file), stampAndSpace.size() + 11);
    exact.write("a");
    EXPECT_EQ(read(file).find("0123456789"), std::string::npos);
}

// Covers two positions of the link: under "a" the log file itself is one, under "b" the folder
// holding it is. In the second case a followed link would create widgetd.log directly in the home
// folder, hence the last check.
TEST_F(HostFiles, TheLogIsNotWrittenThroughALink) {
    const fs::path target = home_ / "bashrc";
    std::ofstream(target) << "intacto\n";
    fs::create_directories(home_ / "a/tavrinel");
    fs::create_symlink(target, home_ / "a/tavrinel/widgetd.log");
    fs::create_directories(home_ / "b");
    fs::create_directory_symlink(home_, home_ / "b/tavrinel");
    for (const char* base : {"a", "b"}) {
        HostLog(home_ / base / "tavrinel" / "widgetd.log").write("colocado A");
    }
    EXPECT_EQ(read(target), "intacto\n");
    EXPECT_FALSE(fs::exists(home_ / "widgetd.log"));
}

TEST_F(HostFiles, UnderAJournalTheLinesGoThereWithTheirPriority) {
    std::vector<std::pair<int, std::string>> journal;
    HostLog log(home_ / "state/tavrinel/widgetd.log",
                {.verbose = false, .journal = [&](int priority, std::string_view message) {
                     // Copies the message into a string, because a view need not outlive the call
                     // that passes it.
                     journal.emplace_back(priority, message);
                 }});
    log.write("colocado A");
    log.debug("rodada 1");
    log.warning("fica a última imagem boa");
    log.error("não consegui gravar");
    // The numbers are the syslog levels: 6 informational, 4 warning, 3 error. Messages arrive
    // without the stamp or the word prefix used in the file, and the debug line is still filtered
    // out.
    EXPECT_EQ(journal,
              (std::vector<std::pair<int, std::string>>{
                  {6, "colocado A"}, {4, "fica a última imagem boa"}, {3, "não consegui gravar"}}));
    // Not even the log's folder is created when a journal takes the lines.
    EXPECT_FALSE(fs::exists(home_ / "state"));
}

}  // namespace
}  // namespace widgetd
