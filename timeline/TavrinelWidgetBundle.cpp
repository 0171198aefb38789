#include "timeline/TavrinelWidgetBundle.h"

#include "timeline/PluginSlotWidget.h"

namespace tavrinel {

std::vector<widgetkit::WidgetConfiguration> TavrinelWidgetBundle::body() const {
    return {
        PluginSlotWidget<Slot1>{}.body(), PluginSlotWidget<Slot2>{}.body(),
        PluginSlotWidget<Slot3>{}.body(), PluginSlotWidget<Slot4>{}.body(),
        PluginSlotWidget<Slot5>{}.body(), PluginSlotWidget<Slot6>{}.body(),
        PluginSlotWidget<Slot7>{}.body(), PluginSlotWidget<Slot8>{}.body(),
    };
}

}  // namespace tavrinel
