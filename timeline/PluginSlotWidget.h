#pragma once

#include "platform/widgets/WidgetConfiguration.h"
#include "timeline/Slot.h"
#include "timeline/SlotConfiguration.h"
#include "timeline/SlotProvider.h"
#include "views/PluginWidgetView.h"

#include <memory>

namespace tavrinel {

// The widget of one slot. It has no state: everything comes from its slot number, and its
// gallery name, description and sizes are read from the index each time the body is built.
template <Slot S>
struct PluginSlotWidget {
    widgetkit::WidgetConfiguration body() const {
        constexpr std::int64_t slot = S::number();
        auto content = [](const Entry& entry, const widgetkit::EnvironmentValues& environment) {
            return PluginWidgetView{environment.widgetFamily, entry, std::nullopt}.body();
        };
        return widgetkit::StaticConfiguration<Entry>(
                   widgetKind(slot), std::make_shared<const SlotProvider>(slot), content)
            .configurationDisplayName(slotConfiguration::displayName(slot))
            .description(slotConfiguration::description(slot))
            .supportedFamilies(slotConfiguration::families(slot))
            .contentMarginsDisabled();
    }
};

}  // namespace tavrinel
