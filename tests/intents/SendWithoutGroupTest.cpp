#include "intents/CommandFile.h"
#include "intents/Intents.h"
#include "platform/intents/PerformCommand.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// This program is not a member of the application group, so it has no folder to write to.
TEST(SendWithoutGroup, WritesNothingAnywhereAndStillSucceeds) {
    testsupport::TemporaryAppGroup group;
    std::filesystem::remove_all(group.dataHome() / "group-containers");
    tavrinel::Store::send("p", "a");
    const char* words[] = {"RunPluginAction", "--plugin", "p", "--action", "a"};
    std::ostringstream errors;
    EXPECT_EQ(appintents::performCommand(tavrinel::intentRegistry(), 5, words, errors), 0);
    EXPECT_EQ(errors.str(), "");
    EXPECT_TRUE(std::filesystem::is_empty(group.dataHome()));
}

}  // namespace
