#pragma once

#include "platform/widgets/WidgetConfiguration.h"
#include "timeline/Slot.h"
#include "timeline/SlotConfiguration.h"
#include "timeline/SlotProvider.h"

#include <memory>

namespace tavrinel {

// The widget of one slot. It has no state: everything comes from its slot number, and its
// gallery name, description and sizes are read from the index each time the body is built.
template <Slot S>
struct PluginSlotWidget {
    widgetkit::WidgetConfiguration body() const {
        constexpr std::int64_t slot = S::number();
        return widgetkit::StaticConfiguration<Entry>(widgetKind(slot),
                                                     std::make_shared<const SlotProvider>(slot))
            .configurationDisplayName(slotConfiguration::displayName(slot))
            .description(slotConfiguration::description(slot))
            .supportedFamilies(slotConfiguration::families(slot))
            .contentMarginsDisabled();
    }
};

}  // namespace tavrinel
