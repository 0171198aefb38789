/*
 * Checks the plugin action intent from declaration to effect. The first test compares the resource
 * written by the build with the expected JSON and with what the registry generates now. The others
 * perform the intent, through the command line or directly, in a temporary app group and look at
 * the command files left there.
 */
#include "intents/Intents.h"
#include "intents/RunPluginAction.h"
#include "platform/foundation/CommandError.h"
#include "platform/intents/DeclarationsResource.h"
#include "platform/intents/PerformCommand.h"
#include "tests/support/CommandFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The resource the build wrote beside this test program, as it does beside the extension.
fs::path declarationsResource() {
    // Found through the running executable, so the working directory does not matter.
    return fs::read_symlink("/proc/self/exe").parent_path() / appintents::declarationsResourceName;
}

TEST(RunPluginAction, IsDeclaredHiddenWithTwoRequiredTexts) {
    auto expected = nlohmann::json::parse(R"({
        "identifier": "RunPluginAction",
        "title": {"key": "Botão do plugin", "defaultValue": "Botão do plugin"},
        "isDiscoverable": false, "openAppWhenRun": false,
        "parameters": [
            {"name": "plugin", "title": {"key": "Plugin", "defaultValue": "Plugin"},
             "type": "string", "required": true},
            {"name": "action", "title": {"key": "Ação", "defaultValue": "Ação"},
             "type": "string", "required": true}]})");
    auto resource = nlohmann::json::parse(testsupport::readFile(declarationsResource()));
    // Compared as parsed values, so key order is free, but the array must hold exactly this one
    // intent.
    EXPECT_EQ(resource["intents"], nlohmann::json::array({expected})) << resource.dump(2);
    // This comparison is of the raw text, so a resource that differs from the registry's output
    // even in formatting fails.
    EXPECT_EQ(testsupport::readFile(declarationsResource()),
              appintents::declarationsJSON(tavrinel::intentRegistry()));
}

TEST(RunPluginAction, PerformedFromTheCommandLineLeavesACommandFile) {
    testsupport::TemporaryAppGroup group;
    std::vector<std::string> words = {"RunPluginAction", "--plugin", "musica", "--action",
                                      "play-pause"};
    EXPECT_NO_THROW(appintents::performCommand(tavrinel::intentRegistry(), words));
    auto files = commandfiles::commandFiles(group);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].plugin, "musica");
    EXPECT_EQ(files[0].action, "play-pause");

    // Clears the first command, so that the emptiness check at the end speaks only of the failed
    // attempt.
    commandfiles::consume(group);
    // Leaves "RunPluginAction --plugin musica", which lacks the required action.
    words.resize(3);
    try {
        appintents::performCommand(tavrinel::intentRegistry(), words);
        ADD_FAILURE() << "performed without an action";
    } catch (const foundation::CommandError& error) {
        EXPECT_EQ(error.exitStatus(), 2);
        EXPECT_NE(std::string(error.what()).find("RunPluginAction precisa de \"--action\""),
                  std::string::npos)
            << error.what();
    }
    EXPECT_TRUE(commandfiles::entryNames(group).empty());
}

TEST(RunPluginAction, WithoutItsParametersSendsNothing) {
    testsupport::TemporaryAppGroup group;
    tavrinel::RunPluginAction unset;
    // Calling perform() directly bypasses the command line's check for required parameters, so the
    // intent itself must do nothing, with neither parameter set or with only the plugin.
    unset.perform();
    tavrinel::RunPluginAction onlyPlugin;
    onlyPlugin.plugin.set("musica");
    onlyPlugin.perform();
    EXPECT_TRUE(commandfiles::entryNames(group).empty());
}

}  // namespace
