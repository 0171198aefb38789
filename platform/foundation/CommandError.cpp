/*
 * Turns exceptions into one line of error text and an exit status. runCommandLine passes what it
 * catches through asCommandError, then report writes the line and hands back the status.
 */
#include "platform/foundation/CommandError.h"

#include <ostream>

namespace foundation {
namespace {

int report(std::ostream& errors, std::string_view who, std::string_view message, int status) {
    std::string line(who);
    line += ": ";
    for (char c : message) {
        // Without the cast, a signed char would make UTF-8 bytes negative, and the test below 0x20
        // would replace them.
        auto byte = static_cast<unsigned char>(c);
        line.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    line += '\n';
    errors << line;
    errors.flush();
    return status;
}

}  // namespace

std::string excerpt(std::string_view value, std::size_t maxBytes) {
    std::size_t length = value.size();
    const bool cut = length > maxBytes;
    if (cut) {
        // With "aé" and a limit of 2, value[2] is a continuation byte, so length drops to 1 and
        // the result is "a…".
        length = maxBytes;
        // Back off to the start of the sequence the cut would split.
        while (length > 0 && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::string text;
    // The 3 extra bytes hold the UTF-8 form of "…", which comes on top of maxBytes.
    text.reserve(length + 3);
    for (char c : value.substr(0, length)) {
        auto byte = static_cast<unsigned char>(c);
        text.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    if (cut) {
        text += "…";
    }
    return text;
}

CommandError asCommandError(const std::exception& error) {
    if (const auto* commandError = dynamic_cast<const CommandError*>(&error)) {
        return *commandError;
    }
    // Nothing the command could foresee: memory ran out, or a library broke its promise.
    return CommandError::failure(std::string("erro interno: ") + error.what());
}

int runCommandLine(std::string_view who, std::ostream& errors,
                   const std::function<int()>& command) {
    try {
        return command();
    } catch (const std::exception& thrown) {
        CommandError error = asCommandError(thrown);
        return report(errors, who, error.what(), error.exitStatus());
    }
}

}  // namespace foundation
