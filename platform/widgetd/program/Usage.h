#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace widgetd {

// widgetd's usage: one line per command, each command's options with it.
std::string_view usageText();

// --help (or -h) and --version, asked before any command or after one: prints on `out` (the
// usage, or the name and version) and returns 0. Nothing for any other command line.
std::optional<int> answerGeneralOption(std::span<const std::string> arguments, std::ostream& out);

// "opção desconhecida: X" for the first argument that looks like an option, when a command
// takes none besides `known`. A negative number is a value, not an option.
std::optional<std::string> unknownOption(std::span<const std::string> arguments,
                                         std::span<const std::string_view> known = {});

}  // namespace widgetd
