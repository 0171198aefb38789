/*
 * Binds each parameter name to its member, so that perform can hand both texts to Store::send.
 */
#include "intents/RunPluginAction.h"

#include "store/Store.h"

namespace tavrinel {

appintents::IntentType<RunPluginAction> RunPluginAction::type() {
    return appintents::IntentType<RunPluginAction>("RunPluginAction", "Botão do plugin")
        .isDiscoverable(false)
        .parameter("plugin", "Plugin", &RunPluginAction::plugin)
        .parameter("action", "Ação", &RunPluginAction::action);
}

appintents::IntentResult RunPluginAction::perform() const {
    // An empty text still counts as set and is sent.
    if (plugin.value() && action.value()) {
        Store::send(*plugin.value(), *action.value());
    }
    return appintents::IntentResult::result();
}

}  // namespace tavrinel
