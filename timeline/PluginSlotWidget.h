#pragma once

#include "platform/widgets/WidgetConfiguration.h"
#include "timeline/Slot.h"
#include "timeline/SlotConfiguration.h"
#include "timeline/SlotProvider.h"
#include "views/PluginWidgetView.h"

#include <memory>

namespace tavrinel {

// The widget of one slot. It has no state: everything comes from its slot number and the
// plugin the index places in that slot.
template <Slot S>
struct PluginSlotWidget {
    // Reads the index for this one configuration.
    widgetkit::WidgetConfiguration body() const { return body(Store::PluginIndex::read()); }

    // The configuration for one request: its gallery name, description and sizes and every
    // entry its provider makes come from `index`, the index that request read.
    widgetkit::WidgetConfiguration body(std::shared_ptr<const Store::PluginIndex> index) const {
        constexpr std::int64_t slot = S::number();
        auto content = [](const Entry& entry, const widgetkit::EnvironmentValues& environment) {
            return PluginWidgetView{environment.widgetFamily, entry, std::nullopt}.body();
        };
        auto info = index->plugin(slot);
        return widgetkit::StaticConfiguration<Entry>(
                   widgetKind(slot), std::make_shared<const SlotProvider>(slot, std::move(index)),
                   content)
            .configurationDisplayName(slotConfiguration::displayName(info))
            .description(slotConfiguration::description(info))
            .supportedFamilies(slotConfiguration::families(info))
            .contentMarginsDisabled();
    }
};

}  // namespace tavrinel
