/*
 * Feeds word lists to performCommand and checks the two ways it can end: an intent performs, which
 * shows in the static records of SetTimer and Ping, or a CommandError is thrown, which run() turns
 * into a value. The records outlive a single case, so the loops clear SetTimer's list and compare
 * Ping's counter with its value before the call.
 */
#include "platform/foundation/CommandError.h"
#include "platform/intents/PerformCommand.h"
#include "tests/platform/intents/TestIntents.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using foundation::CommandError;
using testintents::SetTimer;

// What performing refused, or nothing when it performed.
std::optional<CommandError> run(const appintents::IntentRegistry& registry,
                                const std::vector<std::string>& words) {
    // Only CommandError counts as a refusal. Another exception type passes through to the test
    // framework and fails the test.
    try {
        appintents::performCommand(registry, words);
        return std::nullopt;
    } catch (const CommandError& error) {
        return error;
    }
}

TEST(PerformCommand, SetsParametersFromTheCommandLineAndPerforms) {
    struct Case {
        std::vector<std::string> words;
        SetTimer::Performed performed;
    };
    // A note that is not given stays nullopt, while an empty value counts as given: the words
    // SetTimer, --label and "" must record an empty label, not a missing one.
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
        auto refused = run(registry, each.words);
        // The streamed operand is evaluated only when the expectation fails, which is when refused
        // holds an error to dereference.
        EXPECT_FALSE(refused) << refused->what();
        // Ends the test unless there is exactly one record, because the next line reads element 0.
        ASSERT_EQ(SetTimer::performed.size(), 1u);
        EXPECT_EQ(SetTimer::performed[0], each.performed);
    }
    // The counter is never reset, so only its growth says something about this call.
    int before = testintents::Ping::performed;
    EXPECT_FALSE(run(registry, {"Ping"}));
    EXPECT_EQ(testintents::Ping::performed, before + 1);
}

// Every usage error performs nothing and explains itself on one line.
TEST(PerformCommand, UsageErrorsPerformNothingAndSayWhyOnOneLine) {
    struct Case {
        std::vector<std::string> words;
        const char* mentions;
    };
    // Names match by exact case, so settimer is unknown. In the name with control characters the
    // newline and the escape byte each become one question mark, while the printable [2J stays. An
    // unknown option without a value is reported as unknown, not as lacking its value.
    const std::vector<Case> cases = {
        {{}, "falta o intent"},
        {{"Timer"}, "intent desconhecido: \"Timer\" (conhecidos: SetTimer, Ping)"},
        {{"settimer", "--label", "x"}, "intent desconhecido"},
        {{"Bad\nName\x1b[2J"}, "intent desconhecido: \"Bad?Name?[2J\""},
        {{"SetTimer"}, "SetTimer precisa de \"--label\""},
        {{"SetTimer", "--note", "n"}, "SetTimer precisa de \"--label\""},
        {{"SetTimer", "--label"}, "falta o valor de \"--label\""},
        {{"SetTimer", "label", "x"}, "argumento inesperado: \"label\""},
        {{"SetTimer", "--", "x"}, "argumento inesperado: \"--\""},
        {{"SetTimer", "-l", "x"}, "argumento inesperado: \"-l\""},
        {{"SetTimer", "--label", "x", "--colour", "red"},
         "opção desconhecida: \"--colour\" (SetTimer não tem esse parâmetro)"},
        {{"SetTimer", "--label", "x", "--colour"}, "opção desconhecida: \"--colour\""},
        {{"SetTimer", "--label", "x", "--label", "y"}, "\"--label\" dado mais de uma vez"},
        {{"Ping", "--label", "x"}, "opção desconhecida: \"--label\" (Ping não tem esse parâmetro)"},
    };
    auto registry = testintents::registry();
    for (const Case& each : cases) {
        SetTimer::performed.clear();
        int pings = testintents::Ping::performed;
        std::string words;
        for (const std::string& word : each.words) {
            words += word + " ";
        }
        auto refused = run(registry, each.words);
        // Must be fatal: the lines below dereference refused.
        ASSERT_TRUE(refused) << words;
        const std::string message = refused->what();
        EXPECT_EQ(refused->status(), CommandError::Status::usage) << words;
        // The expected text is only a fragment, so a message may say more around it, such as the
        // usage line checked after the loop.
        EXPECT_NE(message.find(each.mentions), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_TRUE(SetTimer::performed.empty()) << words;
        EXPECT_EQ(testintents::Ping::performed, pings) << words;
    }
    // Errors about a known intent show how to call it.
    auto missing = run(registry, {"SetTimer"});
    ASSERT_TRUE(missing);
    EXPECT_NE(
        std::string(missing->what()).find("uso: perform SetTimer --label <texto> [--note <texto>]"),
        std::string::npos)
        << missing->what();
}

TEST(IntentRegistry, RefusesAnIdentifierTwice) {
    auto registry = testintents::registry();
    // registry() has already added Ping, so this is the second add. It must throw logic_error, not
    // the CommandError used for bad command lines.
    EXPECT_THROW(registry.add<testintents::Ping>(), std::logic_error);
}

}  // namespace
