#include "intents/Intents.h"
#include "platform/intents/PerformCommand.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// This program is not a member of the application group, so it has no folder to write to: the
// action is performed all the same, and leaves nothing anywhere.
TEST(RunPluginActionWithoutGroup, PerformsAndWritesNothingAnywhere) {
    testsupport::TemporaryAppGroup group;
    std::filesystem::remove_all(group.dataHome() / "group-containers");
    const std::vector<std::string> words = {"RunPluginAction", "--plugin", "p", "--action", "a"};
    EXPECT_NO_THROW(appintents::performCommand(tavrinel::intentRegistry(), words));
    EXPECT_TRUE(std::filesystem::is_empty(group.dataHome()));
}

}  // namespace
