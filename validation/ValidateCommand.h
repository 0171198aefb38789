#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace tavrinel::validation {

// `validate [--json]`: reports on the group container what each slot's widget will show and
// why, for the author of a plugin. Returns 0 when nothing is broken and 1 when something is;
// a bad argument throws foundation::CommandError (usage, exit status 2).
int validateCommand(std::span<const std::string> arguments, std::ostream& out);

}  // namespace tavrinel::validation
