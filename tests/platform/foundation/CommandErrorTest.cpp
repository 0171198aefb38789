#include "platform/foundation/CommandError.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using foundation::CommandError;
using foundation::runCommandLine;

// Whatever the command ends in, at most one line is written and the status says how it ended.
TEST(CommandError, RunCommandLineWritesOneLineAndEndsWithTheStatus) {
    struct Case {
        const char* what;
        std::function<int()> command;
        int status;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"success", [] { return 0; }, 0, ""},
        {"its own status", [] { return 1; }, 1, ""},
        {"usage", []() -> int { throw CommandError::usage("opção inválida: -x"); }, 2,
         "prog sub: opção inválida: -x\n"},
        {"failure", []() -> int { throw CommandError::failure("não consegui ler a"); }, 1,
         "prog sub: não consegui ler a\n"},
        // A word echoed from the command line neither breaks the line nor reaches the terminal.
        {"control characters", []() -> int { throw CommandError::usage("tipo: a\nb\x1b[2J\x7f"); },
         2, "prog sub: tipo: a?b?[2J?\n"},
        {"anything else", []() -> int { throw std::bad_alloc(); }, 1,
         "prog sub: erro interno: std::bad_alloc\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        std::ostringstream errors;
        EXPECT_EQ(runCommandLine("prog sub", errors, each.command), each.status);
        EXPECT_EQ(errors.str(), each.line);
    }
}

// What a message quotes of a refused value: whole up to the bound, then cut before a character.
TEST(CommandError, ExcerptKeepsAtMostTheBoundAndCutsBetweenCharacters) {
    struct Case {
        const char* what;
        std::string value;
        std::string excerpt;
    };
    const std::string forty(40, 'a');
    const std::vector<Case> cases = {
        {"exactly the bound", forty, forty},
        {"one byte beyond", forty + "b", forty + "…"},
        {"a two-byte character across the bound", std::string(39, 'a') + "çx",
         std::string(39, 'a') + "…"},
        {"a two-byte character ending at the bound", std::string(38, 'a') + "çx",
         std::string(38, 'a') + "ç…"},
        {"control characters, kept short", "a\nb\x1b\x7f", "a?b??"},
        {"empty", "", ""},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        EXPECT_EQ(foundation::excerpt(each.value), each.excerpt);
    }
}

}  // namespace
