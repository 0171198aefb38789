#pragma once

#include "platform/intents/IntentRegistry.h"

#include <span>
#include <string>

namespace appintents {

// Performs an intent named on a command line:
//
//     <intent> [--<parameter> <value>]...
//
// `words` are the words after the program's own command word, so `words[0]` is the intent's
// identifier. Every parameter takes the next word as its value, whatever it looks like, so
// values may be empty or begin with hyphens.
//
// Returns once the intent was performed, whatever it did. A missing or unknown intent, a word
// that is not a parameter, a parameter without a value, an unknown or repeated parameter, or a
// missing required one performs nothing and throws foundation::CommandError (usage), whose
// message ends with how to call the intent.
void performCommand(const IntentRegistry& registry, std::span<const std::string> words);

}  // namespace appintents
