#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace widgetd::http {

// What a program printed, and how it ended.
struct ProgramOutput {
    std::optional<std::string> output;  // its standard output, when it could be read
    bool succeeded = false;             // it ran and exited with status 0
};

// Runs `arguments` in the background, its standard output collected and its errors silenced,
// and calls `done` on the main loop when it ends (at once when it cannot start). Cancelling
// `cancellable` kills it, and `done` is never called: whoever was to hear of it is gone.
void collectOutput(const std::vector<std::string>& arguments, GCancellable* cancellable,
                   std::function<void(ProgramOutput)> done);

}  // namespace widgetd::http
