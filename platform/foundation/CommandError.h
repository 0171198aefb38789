#pragma once

#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace foundation {

// Why a command line stops without doing what it was asked, and the exit status it ends with.
// Code behind a command line reports this way and only this way: it throws, and the command
// line's entry point writes the message once, as one line, and exits with the status (see
// runCommandLine). The message speaks to the person who typed the command, in the system's
// language, and leaves the program's name to the entry point.
class CommandError : public std::runtime_error {
  public:
    enum class Status : int {
        failure = 1,  // understood, but it could not be carried out
        usage = 2,    // the request itself is wrong: an unknown word, a missing or bad value
    };

    CommandError(Status status, const std::string& message)
        : std::runtime_error(message), status_(status) {}

    static CommandError usage(const std::string& message) { return {Status::usage, message}; }
    static CommandError failure(const std::string& message) { return {Status::failure, message}; }

    Status status() const { return status_; }
    int exitStatus() const { return static_cast<int>(status_); }

  private:
    Status status_;
};

// What a message may quote of a value it refuses: at most `maxBytes` bytes of it, cut before a
// UTF-8 sequence rather than through one and then marked with "…", control characters shown as
// '?'. A refused value can be as long as the request that carried it; echoing it whole would
// hand an attacker's megabytes back, and break the line it is quoted in.
std::string excerpt(std::string_view value, std::size_t maxBytes = 40);

// How `error` reads on a command line: itself when it is a CommandError, otherwise an internal
// failure (status 1) whose message carries the exception's own words, for whoever reports it.
CommandError asCommandError(const std::exception& error);

// Runs `command` and returns the exit status it returns. A CommandError it throws is written
// to `errors` as one line, "<who>: <message>", and its status returned; any other exception as
// asCommandError reads it. Control characters of the message
// show as '?', so that a word echoed from the command line cannot break the line or drive the
// terminal.
int runCommandLine(std::string_view who, std::ostream& errors, const std::function<int()>& command);

}  // namespace foundation
