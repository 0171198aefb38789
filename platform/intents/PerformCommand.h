#pragma once

#include "platform/intents/IntentRegistry.h"

#include <iostream>

namespace appintents {

// Exit status of performCommand when the command line does not name a registered intent with
// acceptable parameters.
inline constexpr int performUsageError = 2;

// Performs an intent named on a command line:
//
//     <intent> [--<parameter> <value>]...
//
// `argv` holds the words after the program's own command word, so `argv[0]` is the intent's
// identifier. Every parameter takes the next word as its value, whatever it looks like, so
// values may be empty or begin with hyphens.
//
// Returns 0 once the intent was performed, whatever it did. A missing or unknown intent, a word
// that is not a parameter, a parameter without a value, an unknown or repeated parameter, or a
// missing required one performs nothing, writes one line to `errors` and returns
// performUsageError.
int performCommand(const IntentRegistry& registry, int argc, const char* const* argv,
                   std::ostream& errors = std::cerr);

}  // namespace appintents
