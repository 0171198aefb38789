#include "timeline/TavrinelWidgetBundle.h"

#include "timeline/PluginSlotWidget.h"

namespace tavrinel {

std::vector<widgetkit::WidgetConfiguration> TavrinelWidgetBundle::body() const {
    // The system evaluates the body once for every request it makes: the index is read once
    // here and shared by the eight widgets, then dropped with them when the request is answered.
    auto index = Store::PluginIndex::read();
    return {
        PluginSlotWidget<Slot1>{}.body(index), PluginSlotWidget<Slot2>{}.body(index),
        PluginSlotWidget<Slot3>{}.body(index), PluginSlotWidget<Slot4>{}.body(index),
        PluginSlotWidget<Slot5>{}.body(index), PluginSlotWidget<Slot6>{}.body(index),
        PluginSlotWidget<Slot7>{}.body(index), PluginSlotWidget<Slot8>{}.body(index),
    };
}

widgetkit::BundleNames TavrinelWidgetBundle::names() {
    return {.program = "TavrinelWidgets",
            .exampleKind = widgetKind(Slot1::number()),
            .version = TAVRINEL_VERSION};
}

}  // namespace tavrinel
