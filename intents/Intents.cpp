/*
 * Fills the registry inside a static's initialiser, so concurrent first callers wait and none sees
 * it half built.
 */
#include "intents/Intents.h"

#include "intents/RunPluginAction.h"

namespace tavrinel {

const appintents::IntentRegistry& intentRegistry() {
    static const appintents::IntentRegistry registry = [] {
        appintents::IntentRegistry intents;
        intents.add<RunPluginAction>();
        return intents;
    }();
    return registry;
}

}  // namespace tavrinel
