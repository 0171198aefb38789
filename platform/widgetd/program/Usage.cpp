/*
 * Holds what the commands share in reading a command line: the usage text, the answers to help and
 * version, and the test for options a command does not take. Nothing here ends the program; a
 * status or a message goes back and the caller decides what to do with it.
 */
#include "platform/widgetd/program/Usage.h"

#include <algorithm>
#include <cctype>
#include <ostream>

namespace widgetd {
namespace {

// Each command with its synopsis. A command added to main.cpp gets its line here.
constexpr std::string_view usage =
    "uso: widgetd serve [--extension PROGRAMA] [--appearance light|dark] [--scale 1|2|3]\n"
    "                   [--request-timeout S] [--idle-exit S] [--coalesce S] [--min-reload S]\n"
    "                   [--desktop [--desktop-layer desktop|below]] [--http] [--verbose]\n"
    "     widgetd desktop [--desktop-layer desktop|below]\n"
    "     widgetd quit\n"
    "     widgetd open [--browser]\n"
    "     widgetd gallery\n"
    "     widgetd place <tipo> <small|medium|large>\n"
    "     widgetd remove <id>\n"
    "     widgetd list\n"
    "     widgetd click <id> <x> <y>\n"
    "     widgetd reload [tipo...]\n"
    "     widgetd --help | --version\n";

bool isHelp(const std::string& word) {
    return word == "--help" || word == "-h";
}

// Looks at the first two characters alone: "-5" and "-.5" pass, "-x" and a lone "-" do not. The
// cast keeps isdigit defined for bytes above 127, as in UTF-8 words.
bool isNumber(const std::string& word) {
    return word.size() > 1 && word[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

}  // namespace

std::string_view usageText() {
    return usage;
}

std::optional<int> answerGeneralOption(std::span<const std::string> arguments, std::ostream& out) {
    if (arguments.empty()) {
        return std::nullopt;
    }
    // Counts as the first word only, while help is looked for in all of them; `--version --help`
    // therefore prints the version.
    if (arguments[0] == "--version") {
        out << "widgetd " << WIDGETD_VERSION << "\n";
        return 0;
    }
    // `widgetd --help`, and `widgetd <command> --help` for any command.
    if (std::any_of(arguments.begin(), arguments.end(), isHelp)) {
        out << usage;
        return 0;
    }
    return std::nullopt;
}

std::optional<std::string> unknownOption(std::span<const std::string> arguments,
                                         std::span<const std::string_view> known) {
    for (const auto& argument : arguments) {
        // Words are compared whole, so "--browser=x" is unknown even where "--browser" is known.
        if (argument.starts_with("-") && !isNumber(argument) &&
            std::find(known.begin(), known.end(), argument) == known.end()) {
            return "opção desconhecida: " + argument;
        }
    }
    return std::nullopt;
}

}  // namespace widgetd
