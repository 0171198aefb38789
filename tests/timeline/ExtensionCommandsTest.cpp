/*
 * Runs the built extension as a child process, one run for each request, and checks its exit
 * status, standard output and standard error. The fixture copies examples/ into a temporary group
 * container and points the program at it through XDG_DATA_HOME, so the slots, names and texts
 * expected here are those of the example plugins. Requests that should succeed with JSON go
 * through runJSON, which also demands a quiet standard error; refusals go through run, which
 * checks nothing itself. A request the command line refuses ends with status 2, while a
 * well-formed one whose entry file does not parse ends with 1.
 */
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testsupport::runProgram;

// The macro has to come from the build as a string literal; without it this file does not compile.
const std::string extension = TAVRINEL_EXTENSION_PATH;

// The extension run against a copy of examples/ as its group container.
class ExtensionCommandsTest : public ::testing::Test {
  protected:
    // The group is a member, so it is ready before this body runs although it is declared last.
    // GoogleTest builds a new fixture for each test, so a test may delete or add files without
    // disturbing another. Without the recursive option, the files in subfolders such as widgets/
    // would not be copied.
    ExtensionCommandsTest() {
        std::filesystem::copy(std::filesystem::path(TAVRINEL_SOURCE_DIR) / "examples", group.root(),
                              std::filesystem::copy_options::recursive);
    }

    testsupport::ProgramResult run(const std::vector<std::string>& arguments) const {
        return runProgram(extension, arguments, {{"XDG_DATA_HOME", group.dataHome().string()}});
    }

    // The checks are EXPECT because ASSERT needs a function that returns void. After a failed run
    // the output is still parsed, and output that is not JSON throws, which GoogleTest also
    // reports as a failure.
    json runJSON(const std::vector<std::string>& arguments) const {
        auto result = run(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardError, "");
        return json::parse(result.standardOutput);
    }

    testsupport::TemporaryAppGroup group;
};

TEST_F(ExtensionCommandsTest, TimelineOfEverySlot) {
    for (int slot = 1; slot <= 8; ++slot) {
        SCOPED_TRACE(slot);
        json timeline = runJSON({"timeline", "tavrinel.slot." + std::to_string(slot)});
        // Asserted, not just expected, because the next line binds a reference to the first entry.
        ASSERT_EQ(timeline["entries"].size(), 1u);
        const json& entry = timeline["entries"][0];
        double date = entry["date"].get<double>();
        double reload = timeline["policy"]["after"].get<double>();
        // The reload must fall in the half-open range from 1800 to 1801 after the entry's date: a
        // difference of 1800.4 passes, 1801.0 fails.
        EXPECT_GE(reload - date, 1800.0);
        EXPECT_LT(reload - date, 1801.0);
        EXPECT_EQ(entry["info"]["slot"], slot);
        EXPECT_EQ(entry["anyPlugin"], true);
        EXPECT_EQ(entry["preview"], false);
    }
    // Slot 6's plugin published nothing: the entry leaves content out.
    EXPECT_FALSE(runJSON({"timeline", "tavrinel.slot.6"})["entries"][0].contains("content"));
    // An id with a slash in it comes through whole.
    EXPECT_EQ(runJSON({"timeline", "tavrinel.slot.7"})["entries"][0]["content"]["plugin"],
              "fotos/viagem");
}

TEST_F(ExtensionCommandsTest, SnapshotAndPlaceholder) {
    json placed = runJSON({"snapshot", "tavrinel.slot.6"});
    EXPECT_EQ(placed["preview"], false);
    EXPECT_FALSE(placed.contains("content"));

    // The same slot, whose plugin published nothing, does have content when it is asked for as a
    // preview.
    json gallery = runJSON({"snapshot", "tavrinel.slot.6", "--preview"});
    EXPECT_EQ(gallery["preview"], true);
    EXPECT_EQ(gallery["content"]["title"], "Agenda");

    // The whole object is compared, so a member beyond these three would fail. The subtitle is the
    // description that the configurations command gives for the same slot.
    json placeholder = runJSON({"placeholder", "tavrinel.slot.2", "--family", "large"});
    EXPECT_EQ(placeholder["content"], (json{{"plugin", "notas"},
                                            {"title", "Notas"},
                                            {"subtitle", "Suas notas fixadas, sempre à vista."}}));

    // This comes last because the requests above need the index. Without it, a placeholder falls
    // back on a sample plugin, but a timeline entry invents nothing: it leaves out both info and
    // content.
    std::filesystem::remove_all(group.root() / "widgets");
    json sample = runJSON({"placeholder", "tavrinel.slot.1"});
    EXPECT_EQ(sample["info"], (json{{"id", "exemplo"}, {"name", "Plugin"}, {"icon", "🧩"}}));
    json empty = runJSON({"timeline", "tavrinel.slot.1"})["entries"][0];
    EXPECT_FALSE(empty.contains("info") || empty.contains("content"));
    EXPECT_EQ(empty["anyPlugin"], false);
}

TEST_F(ExtensionCommandsTest, ConfigurationsInSlotOrder) {
    json widgets = runJSON({"configurations"});
    ASSERT_EQ(widgets.size(), 8u);
    // A braced list of pairs that start with a string becomes a JSON object; the list of families
    // holds plain strings, so it becomes an array, and its order counts in the comparison.
    EXPECT_EQ(widgets[1], (json{{"kind", "tavrinel.slot.2"},
                                {"displayName", "📝 Notas"},
                                {"description", "Suas notas fixadas, sempre à vista."},
                                {"supportedFamilies", {"systemMedium", "systemLarge"}},
                                {"contentMarginsDisabled", true}}));
    // Large stands before medium here, so the families are not sorted by size.
    EXPECT_EQ(widgets[6]["supportedFamilies"], (json{"systemLarge", "systemMedium"}));
    // The command takes no kind: it answers for the whole bundle or refuses.
    EXPECT_EQ(run({"configurations", "tavrinel.slot.1"}).exitStatus, 2);
}

TEST_F(ExtensionCommandsTest, RenderDrawsTheSlotsEntry) {
    json tree = runJSON({"render", "tavrinel.slot.3", "--family", "small", "--appearance", "dark",
                         "--format", "tree", "-o", "-"});
    EXPECT_EQ(tree["family"], "systemSmall");
    EXPECT_EQ(tree["size"], (json{170.0, 170.0}));
    EXPECT_EQ(tree["appearance"], "dark");
    EXPECT_EQ(tree["widgetURL"], "tavrinel://widget/downloads");

    auto png = run({"render", "tavrinel.slot.4", "--family", "large", "--scale", "1", "--format",
                    "png", "-o", "-"});
    EXPECT_EQ(png.exitStatus, 0) << png.standardError;
    // These are the eight bytes that open a PNG file. None of them is zero, so a plain string
    // literal holds the signature whole.
    EXPECT_TRUE(png.standardOutput.starts_with("\x89PNG\r\n\x1a\n"));

    auto file = group.dataHome() / "gallery.svg";
    auto svg = run({"render", "tavrinel.slot.6", "--family", "medium", "--preview", "--format",
                    "svg", "-o", file.string()});
    EXPECT_EQ(svg.exitStatus, 0) << svg.standardError;
    EXPECT_NE(testsupport::readFile(file).find("<svg"), std::string::npos);

    // An entry of one's own, as the timeline writes it.
    auto entryFile = group.dataHome() / "entry.json";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the extension starts.
    std::ofstream(entryFile) << R"({"date":0,"info":{"id":"x y","name":"Teste"},)"
                             << R"("content":{"plugin":"x y","running":true,"title":"Olá"}})";
    json own = runJSON({"render", "tavrinel.slot.1", "--family", "medium", "--entry",
                        entryFile.string(), "--format", "tree", "-o", "-"});
    // The plugin's id is percent-encoded in the link: "x y" becomes x%20y.
    EXPECT_EQ(own["widgetURL"], "tavrinel://widget/x%20y");

    // Each request has one thing wrong: no family, no format, an unknown format, no output, a
    // scale of 4. The first is spelled out as a vector because the element type of the list is
    // deduced from it.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"render", "tavrinel.slot.1", "--format", "png", "-o", "-"},
          {"render", "tavrinel.slot.1", "--family", "small", "-o", "-"},
          {"render", "tavrinel.slot.1", "--family", "small", "--format", "gif", "-o", "-"},
          {"render", "tavrinel.slot.1", "--family", "small", "--format", "png"},
          {"render", "tavrinel.slot.1", "--family", "small", "--format", "png", "--scale", "4",
           "-o", "-"}}) {
        EXPECT_EQ(run(bad).exitStatus, 2);
    }
    // The request is in order this time and only the file is broken, hence 1 and not 2.
    std::ofstream(entryFile) << "{";
    EXPECT_EQ(run({"render", "tavrinel.slot.1", "--family", "small", "--entry", entryFile.string(),
                   "--format", "tree", "-o", "-"})
                  .exitStatus,
              1);
}

TEST_F(ExtensionCommandsTest, PerformLeavesACommandFileForTheHost) {
    auto result = run({"perform", "RunPluginAction", "--plugin", "musica", "--action", "proxima"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(group.root() / "actions")) {
        files.push_back(entry.path());
    }
    // Exactly one: the examples may bring no files of their own in actions/, and the command may
    // leave no temporary file beside its result.
    ASSERT_EQ(files.size(), 1u);
    json command = json::parse(testsupport::readFile(files[0]));
    EXPECT_EQ(command["plugin"], "musica");
    EXPECT_EQ(command["action"], "proxima");

    // The line names the command it refuses, as the bundle's own commands do.
    auto refused = run({"perform", "RunPluginAction", "--plugin", "musica"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_TRUE(refused.standardError.starts_with("TavrinelWidgets perform: "))
        << refused.standardError;
    EXPECT_EQ(refused.standardError.find('\n'), refused.standardError.size() - 1);
    EXPECT_EQ(run({"perform", "OtherAction"}).exitStatus, 2);
}

TEST_F(ExtensionCommandsTest, BadRequestsExitWithStatusTwoAndOneLine) {
    // Kinds are matched as exact text, so slot.01 does not stand for slot.1. An option that is
    // good for one command, as --preview is for snapshot, is still refused by another.
    const std::vector<std::vector<std::string>> requests{
        {},
        {"timeline"},
        {"timeline", "tavrinel.slot.9"},
        {"timeline", "tavrinel.slot.01"},
        {"timeline", "tavrinel.slot.1", "--preview"},
        {"snapshot", "tavrinel.slot.1", "--family", "huge"},
        {"snapshot", "tavrinel.slot.1", "--family"},
        {"reload", "tavrinel.slot.1"},
    };
    for (const auto& request : requests) {
        auto result = run(request);
        SCOPED_TRACE(request.empty() ? "(none)" : request[0]);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "");
        // Needed by the next line. In an empty text, find returns npos and size() - 1 wraps round
        // to the same value, so the check for a single line would pass with no message at all.
        ASSERT_FALSE(result.standardError.empty());
        EXPECT_EQ(result.standardError.find('\n'), result.standardError.size() - 1);
        EXPECT_TRUE(result.standardError.starts_with("TavrinelWidgets: "));
    }
}

// --help lists every command, each of which the command line knows; the errors name what
// there is instead of what was given.
TEST_F(ExtensionCommandsTest, HelpVersionAndWhatThereIsInstead) {
    auto help = run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_EQ(help.standardError, "");
    std::vector<std::string> commands;
    std::istringstream lines(help.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        // Skips to the word after the program's name. A line such as "TavrinelWidgets render ..."
        // gives render; one without the name exhausts the stream, so the read below fails and
        // nothing is added.
        while (words >> word && word != "TavrinelWidgets") {
        }
        if (words >> word && !word.starts_with("-")) {
            commands.push_back(word);
        }
    }
    // Order and repeats count: a command shown on two such lines would appear twice and fail.
    EXPECT_EQ(commands,
              (std::vector<std::string>{"configurations", "timeline", "snapshot", "placeholder",
                                        "render", "perform", "serve", "validate"}));
    // The made-up option forces a refusal without running the command; the refusal must not be the
    // one for an unknown command.
    for (const auto& command : commands) {
        auto refused = run({command, "--no-such-option"});
        EXPECT_EQ(refused.exitStatus, 2) << command;
        EXPECT_EQ(refused.standardError.find("comando desconhecido"), std::string::npos)
            << refused.standardError;
    }

    auto version = run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_TRUE(version.standardOutput.starts_with("TavrinelWidgets 0.")) << version.standardOutput;

    const std::string allKinds =
        "(os tipos são: tavrinel.slot.1, tavrinel.slot.2, tavrinel.slot.3, tavrinel.slot.4, "
        "tavrinel.slot.5, tavrinel.slot.6, tavrinel.slot.7, tavrinel.slot.8)";
    // Each text is searched for within the message, which may have more around it; the last one
    // stops at the semicolon, where the message goes on.
    const struct {
        std::vector<std::string> request;
        std::string says;
    } refusals[] = {
        {{"timeline", "tavrinel.slot.9"},
         "tipo de widget desconhecido: tavrinel.slot.9 " + allKinds},
        {{"timeline", "tavrinel.slot.1", "--bogus"}, "opção desconhecida: --bogus"},
        {{"render", "tavrinel.slot.1", "--bogus"}, "opção desconhecida: --bogus"},
        {{"configurations", "--bogus"}, "opção desconhecida: --bogus"},
        {{"serve", "--bogus"}, "opção desconhecida: --bogus"},
        {{"reload"},
         "comando desconhecido: reload (os comandos são: configurations, timeline, "
         "snapshot, placeholder, render, perform, serve, validate;"},
    };
    for (const auto& refusal : refusals) {
        auto result = run(refusal.request);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.standardError.find(refusal.says), std::string::npos)
            << result.standardError;
    }
}

}  // namespace
