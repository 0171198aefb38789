#pragma once

#include "platform/intents/IntentResult.h"
#include "platform/intents/IntentType.h"
#include "platform/intents/Parameter.h"

#include <string>

namespace tavrinel {

// Asks the host application to carry out one action of one plugin, by leaving a command file
// in the application-group folder. The system performs it with both texts filled in and passes
// them through uninterpreted; it is never offered to the user.
struct RunPluginAction {
    appintents::Parameter<std::string> plugin;  // the plugin's identifier
    appintents::Parameter<std::string> action;  // one of that plugin's action identifiers

    static appintents::IntentType<RunPluginAction> type();

    // Sends the command (Store::send) and gives the empty result. Never fails: a command that
    // cannot be written is dropped silently, and so is one whose parameters were never set.
    appintents::IntentResult perform() const;
};

}  // namespace tavrinel
