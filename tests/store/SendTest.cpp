/*
 * Calls send against a temporary group folder and reads back what lands in its actions/ folder.
 * send takes no folder argument, so each test creates its group first and then looks at the
 * entries through the commandfiles helpers. Where time matters, a ScriptedClock supplies the
 * readings, two for each request. The tests cover the file name, the JSON bytes, input that must
 * leave no file, folders and links, the locale and parallel senders.
 */
#include "store/CommandFile.h"
#include "store/Store.h"
#include "tests/support/CommandFiles.h"
#include "tests/support/TemporaryAppGroup.h"
#include "tests/support/WithoutPermissionOverride.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <locale>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using commandfiles::commandFiles;
using commandfiles::entryNames;
using commandfiles::ScriptedClock;
using tavrinel::Store::send;

// Ten digits of seconds, three decimals, then a version 4 UUID in capitals: the 4 is the version
// and [89AB] the variant. With a fixed count of digits, sorting names as text also sorts them by
// time.
const std::regex commandFileName(
    R"(\d{10}\.\d{3}-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.json)");

// If the file cannot be opened, the parser throws on the empty input, so a missing data set fails
// the test instead of passing with fewer texts.
std::vector<std::string> naughtyStrings() {
    std::ifstream in(fs::path(TAVRINEL_TESTDATA_DIR) / "naughty-strings" / "blns.json");
    return nlohmann::json::parse(in).get<std::vector<std::string>>();
}

TEST(Send, WritesOneCompactCommandFileUnderAFreshName) {
    testsupport::TemporaryAppGroup group;
    send("clima", "refresh");
    auto files = commandFiles(group);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].name, commandFileName)) << files[0].name;
    EXPECT_EQ(files[0].plugin, "clima");
    EXPECT_EQ(files[0].action, "refresh");
    // This search covers the whole file, so it works only while the plugin and action sent here
    // hold no spaces themselves.
    EXPECT_EQ(files[0].bytes.find_first_of(" \n"), std::string::npos) << files[0].bytes;
}

// Texts reach the host exactly as given, whatever they hold; the file stays one valid UTF-8
// line that both JSON readers agree on.
TEST(Send, OddTextsArriveUnchanged) {
    auto memory = commandfiles::groupInMemory();
    const auto& group = *memory;
    // The strings with control bytes give their length: built from the bare literal, the one with
    // a zero byte would end after "nul", 3 bytes instead of 8.
    std::vector<std::string> texts = {
        "",
        "aspas \"duplas\" e 'simples'",
        "barra \\ invertida \\\\ e \\u0041 e /",
        "linhas\nCR\r\ttab",
        std::string("nul\0meio", 8),
        std::string("\x01\x1f\x7f", 3),
        "Ação, pão, über, ﬁm",
        "emoji 🎵👩🏽‍💻 e U+2028 \u2028 U+FFFF \uffff",
    };
    for (std::string& text : naughtyStrings()) {
        texts.push_back(std::move(text));
    }
    for (const std::string& text : texts) {
        // The prefix keeps the action different from the plugin, so swapped fields would show.
        std::string action = "a:" + text;
        send(text, action);
        auto files = commandFiles(group);
        ASSERT_EQ(files.size(), 1u) << text;
        EXPECT_EQ(files[0].plugin, text);
        EXPECT_EQ(files[0].action, action);
        EXPECT_EQ(files[0].bytes.find('\n'), std::string::npos) << files[0].bytes;
        auto other = nlohmann::json::parse(files[0].bytes);
        EXPECT_EQ(other["plugin"].get<std::string>(), text);
        // Empties the folder for the next text; otherwise the second round would find two files
        // and stop at the size check.
        commandfiles::consume(group);
    }
}

TEST(Send, TextsThatAreNotUTF8WriteNothing) {
    testsupport::TemporaryAppGroup group;
    const std::string invalid[] = {
        "\xff",
        "trailing \xc3",       // a sequence cut short
        "\xc0\xaf",            // overlong "/"
        "\xed\xa0\x80",        // a surrogate encoded as UTF-8
        "\xf4\x90\x80\x80",    // beyond U+10FFFF
        "latin-1 a\xe7\xe3o",  // "ação" in ISO 8859-1
    };
    // Each text is tried in both positions, with a valid partner, so one bad field must be enough
    // to refuse the request.
    for (const std::string& text : invalid) {
        send(text, "ok");
        send("ok", text);
    }
    EXPECT_TRUE(entryNames(group).empty());
}

// "at" is the first reading with every digit; the name is the second, to three decimals.
TEST(Send, TheTimeAndTheNameComeFromTwoClockReadings) {
    testsupport::TemporaryAppGroup group;
    // More digits than the name's three decimals: an "at" rounded to milliseconds would read
    // 1700000000.123 and fail the exact comparison below.
    const double first = 1700000000.1234567;
    {
        // The clock is in force only inside this block; its destructor puts the previous source
        // back.
        ScriptedClock clock({first, 1700000005.5});
        send("p", "a");
    }
    auto files = commandFiles(group);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].at, first);
    EXPECT_TRUE(files[0].name.starts_with("1700000005.500-")) << files[0].name;
    EXPECT_EQ(nlohmann::json::parse(files[0].bytes)["at"].get<double>(), first);
}

TEST(Send, NamesSortByTimeAndTwoRequestsInOneMillisecondDiffer) {
    testsupport::TemporaryAppGroup group;
    {
        // A request made before a later one, in the same millisecond, and in later years.
        ScriptedClock clock({1700000000.25, 1700000000.2501, 1700000000.25, 1700000000.2504,
                             1700000099.0, 1700000099.0, 4102444800.0, 4102444800.0});
        send("p", "1");
        send("p", "2");
        send("p", "3");
        send("p", "4");
    }
    auto files = commandFiles(group);
    ASSERT_EQ(files.size(), 4u);
    EXPECT_TRUE(files[0].name.starts_with("1700000000.250-"));
    EXPECT_TRUE(files[1].name.starts_with("1700000000.250-"));
    EXPECT_NE(files[0].name, files[1].name);
    // Within one millisecond the random part of the name decides the order, so the first two are
    // compared as a set.
    EXPECT_EQ(std::set<std::string>({files[0].action, files[1].action}),
              std::set<std::string>({"1", "2"}));
    EXPECT_EQ(files[2].action, "3");
    EXPECT_EQ(files[3].action, "4");
    EXPECT_TRUE(files[3].name.starts_with("4102444800.000-")) << files[3].name;
}

TEST(Send, AClockThatIsNotANumberWritesNothing) {
    testsupport::TemporaryAppGroup group;
    // JSON has no way to write NaN or infinity. The second reading is a valid time, so the refusal
    // must come from the first one, used for "at".
    for (double reading :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ScriptedClock clock({reading, 1700000000.0});
        send("p", "a");
    }
    EXPECT_TRUE(entryNames(group).empty());
}

TEST(Send, CreatesTheFoldersItNeeds) {
    testsupport::TemporaryAppGroup group;
    // The group folder goes as well, so send has to create two levels: the group folder and
    // actions/ in it.
    fs::remove_all(group.root());
    send("p", "a");
    EXPECT_EQ(commandFiles(group).size(), 1u);
}

TEST(Send, AnUnwritableFolderGetsNothingAndKeepsNoTemporaryFile) {
    testsupport::TemporaryAppGroup group;
    auto actions = group.root() / "actions";
    fs::create_directories(actions);
    // Without the write bit the folder can still be listed and entered, but no file can be created
    // in it.
    fs::permissions(actions, fs::perms::owner_read | fs::perms::owner_exec);
    testsupport::runWithoutPermissionOverride([&] {
        // Proves that the permission bits bind this process before the result is trusted. A failed
        // ASSERT returns from the lambda only, so the permissions below are restored either way.
        ASSERT_FALSE(std::ofstream(actions / "probe")) << "the folder is writable";
        send("p", "a");
    });
    fs::permissions(actions, fs::perms::owner_all);
    // entryNames lists entries whatever they are called, so a leftover temporary file would show
    // here too.
    EXPECT_TRUE(entryNames(group).empty());

    fs::remove(actions);
    group.write("actions", "a file where the folder belongs");
    send("p", "a");
    EXPECT_EQ(testsupport::readFile(actions), "a file where the folder belongs");
}

// The group folder may itself be reached through links, but a link in its place of actions/
// that leads out of it gets nothing written, there or anywhere.
TEST(Send, WritesNothingOutsideTheGroupFolder) {
    testsupport::TemporaryAppGroup group;
    const auto outside = group.dataHome() / "outside";
    fs::create_directories(outside);
    fs::create_directories(group.root() / "inbox");
    struct Case {
        fs::path target;
        bool written;  // into the folder the link names
    };
    // Relative targets resolve from the group folder, where the link stands: "../../outside"
    // climbs to the data home and names the same folder as the first case.
    const Case cases[] = {
        {outside, false},
        {"../../outside", false},
        {group.root() / "inbox", false},  // absolute, even though it names a folder inside
        {"inbox", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        // Removes the link, not the folder it points to; in the first round there is nothing to
        // remove.
        fs::remove(group.root() / "actions");
        fs::create_directory_symlink(c.target, group.root() / "actions");
        send("p", "a");
        EXPECT_TRUE(fs::is_empty(outside));
        EXPECT_EQ(fs::is_empty(group.root() / "inbox"), !c.written);
        // Lists actions/ through the link, so this empties inbox before the next case checks it.
        commandfiles::consume(group);
    }

    // With the old link gone, send must create a real actions/ folder, this time reached through a
    // linked group folder.
    fs::remove(group.root() / "actions");
    const auto elsewhere = group.dataHome() / "elsewhere";
    fs::rename(group.root(), elsewhere);
    fs::create_directory_symlink(elsewhere, group.root());
    send("p", "a");
    EXPECT_EQ(commandFiles(group).size(), 1u);
    EXPECT_TRUE(fs::is_directory(elsewhere / "actions"));
}

// Number punctuation of the C++ streams with a decimal comma.
struct DecimalComma : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// Under a locale whose decimal mark is a comma, as Portuguese has, neither the name nor the
// number may follow it, whether written the C way or through C++ streams. The C locale is
// compiled on the spot: only its number format matters.
TEST(Send, IgnoresTheLocale) {
    testsupport::TemporaryAppGroup group;
    auto locales = group.dataHome() / "locales";
    fs::create_directories(locales);
    std::ofstream(locales / "comma.def") << "LC_NUMERIC\n"
                                            "decimal_point \"<U002C>\"\n"
                                            "thousands_sep \"<U002E>\"\n"
                                            "grouping 3;3\n"
                                            "END LC_NUMERIC\n";
    // The -c flag keeps the output despite warnings, such as those about the categories left out.
    // The exit status is ignored because setlocale below shows whether the locale can be loaded.
    std::string compile = "localedef -c -i '" + (locales / "comma.def").string() + "' '" +
                          (locales / "comma").string() + "' >/dev/null 2>&1";
    (void)std::system(compile.c_str());
    ::setenv("LOCPATH", locales.c_str(), 1);
    if (std::setlocale(LC_ALL, "comma") == nullptr) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "localedef cannot build a locale (it needs the locales package)";
    }
    // The new locale owns the facet and deletes it, so nothing here frees it.
    std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    // Samples are taken while the comma locale is active but checked after it is undone, so a
    // failed ASSERT cannot leave the locale set for later tests.
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.3f", 1.5);
    std::ostringstream streamed;
    streamed << 1.5;
    {
        ScriptedClock clock({1700000000.75, 1700000001.5});
        send("p", "a");
    }
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");

    ASSERT_STREQ(printed, "1,500") << "the locale is not in effect";
    ASSERT_EQ(streamed.str(), "1,5") << "the locale is not in effect";
    auto files = commandFiles(group);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].name.starts_with("1700000001.500-")) << files[0].name;
    EXPECT_EQ(files[0].at, 1700000000.75);
}

TEST(Send, ConcurrentRequestsEachLeaveTheirOwnCompleteFile) {
    auto memory = commandfiles::groupInMemory();
    const auto& group = *memory;
    constexpr int threads = 8, requests = 1000;
    std::vector<std::thread> senders;
    for (int thread = 0; thread < threads; ++thread) {
        senders.emplace_back([thread] {
            for (int request = 0; request < requests; ++request) {
                // Thread and request number together make each pair unique, so 8 threads with 1000
                // requests give 8000 different pairs.
                send("plugin-" + std::to_string(thread), std::to_string(request));
            }
        });
    }
    for (auto& sender : senders) {
        sender.join();
    }

    auto names = entryNames(group);
    // Counts raw entries: a name used twice would leave fewer than 8000, a stray temporary file
    // more.
    EXPECT_EQ(names.size(), std::size_t{threads * requests});
    std::set<std::pair<std::string, std::string>> received;
    for (const auto& file : commandFiles(group)) {
        EXPECT_TRUE(std::regex_match(file.name, commandFileName)) << file.name;
        received.emplace(file.plugin, file.action);
    }
    // Counts distinct contents, which catches a request written twice in place of another.
    EXPECT_EQ(received.size(), std::size_t{threads * requests});
}

}  // namespace
