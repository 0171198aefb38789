#pragma once

#include "platform/intents/IntentRegistry.h"

namespace tavrinel {

// Every intent the widget extension declares to the system. Built on first use; the same
// registry performs intents and writes the declarations resource, so the two cannot disagree.
const appintents::IntentRegistry& intentRegistry();

}  // namespace tavrinel
