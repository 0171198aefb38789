#include "platform/intents/PerformCommand.h"
#include "tests/platform/intents/TestIntents.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

using appintents::performCommand;
using appintents::performUsageError;
using testintents::SetTimer;

struct CommandRun {
    int status;
    std::string errors;
};

CommandRun run(const appintents::IntentRegistry& registry, std::vector<const char*> words) {
    std::ostringstream errors;
    int status = performCommand(registry, static_cast<int>(words.size()), words.data(), errors);
    return {status, errors.str()};
}

TEST(PerformCommand, SetsParametersFromTheCommandLineAndPerforms) {
    struct Case {
        std::vector<const char*> words;
        SetTimer::Performed performed;
    };
    const std::vector<Case> cases = {
        {{"SetTimer", "--label", "chá"}, {"chá", std::nullopt}},
        {{"SetTimer", "--note", "n", "--label", "l"}, {"l", "n"}},
        {{"SetTimer", "--label", ""}, {"", std::nullopt}},
        // The word after a parameter is its value, even when it looks like a parameter.
        {{"SetTimer", "--label", "--note"}, {"--note", std::nullopt}},
        {{"SetTimer", "--label", "a b\tc"}, {"a b\tc", std::nullopt}},
    };
    auto registry = testintents::registry();
    for (const Case& each : cases) {
        SetTimer::performed.clear();
        CommandRun result = run(registry, each.words);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        ASSERT_EQ(SetTimer::performed.size(), 1u);
        EXPECT_EQ(SetTimer::performed[0], each.performed);
    }
    int before = testintents::Ping::performed;
    EXPECT_EQ(run(registry, {"Ping"}).status, 0);
    EXPECT_EQ(testintents::Ping::performed, before + 1);
}

// Every usage error performs nothing and explains itself on exactly one line.
TEST(PerformCommand, UsageErrorsPerformNothingAndWriteOneLine) {
    struct Case {
        std::vector<const char*> words;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {{}, "no intent named"},
        {{"Timer"}, "unknown intent \"Timer\" (known: SetTimer, Ping)"},
        {{"settimer", "--label", "x"}, "unknown intent"},
        {{"Bad\nName\x1b[2J"}, "unknown intent \"Bad?Name?[2J\""},
        {{"SetTimer"}, "SetTimer needs \"--label\""},
        {{"SetTimer", "--note", "n"}, "SetTimer needs \"--label\""},
        {{"SetTimer", "--label"}, "\"--label\" needs a value"},
        {{"SetTimer", "label", "x"}, "unexpected argument \"label\""},
        {{"SetTimer", "--", "x"}, "unexpected argument \"--\""},
        {{"SetTimer", "-l", "x"}, "unexpected argument \"-l\""},
        {{"SetTimer", "--label", "x", "--colour", "red"}, "SetTimer has no parameter \"--colour\""},
        {{"SetTimer", "--label", "x", "--label", "y"}, "\"--label\" given more than once"},
        {{"Ping", "--label", "x"}, "Ping has no parameter \"--label\""},
    };
    auto registry = testintents::registry();
    for (const Case& each : cases) {
        SetTimer::performed.clear();
        int pings = testintents::Ping::performed;
        CommandRun result = run(registry, each.words);
        std::string words;
        for (const char* word : each.words) {
            words += std::string(word) + " ";
        }
        EXPECT_EQ(result.status, performUsageError) << words;
        EXPECT_NE(result.errors.find(each.mentions), std::string::npos) << result.errors;
        EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
        EXPECT_TRUE(SetTimer::performed.empty()) << words;
        EXPECT_EQ(testintents::Ping::performed, pings) << words;
    }
    // Errors about a known intent show how to call it.
    CommandRun missing = run(registry, {"SetTimer"});
    EXPECT_NE(missing.errors.find("usage: perform SetTimer --label <string> [--note <string>]"),
              std::string::npos)
        << missing.errors;
}

TEST(IntentRegistry, RefusesAnIdentifierTwice) {
    auto registry = testintents::registry();
    EXPECT_THROW(registry.add<testintents::Ping>(), std::logic_error);
}

}  // namespace
