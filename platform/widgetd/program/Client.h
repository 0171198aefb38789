#pragma once

#include <span>
#include <string>

namespace widgetd {

// The client commands (place, remove, list, click, reload): each talks to the running host over
// the session bus, prints its answer, and returns the exit status: 0, 1 when the host could not
// be reached or refused, 2 for a bad command line.
int runClientCommand(const std::string& command, std::span<const std::string> arguments);

}  // namespace widgetd
