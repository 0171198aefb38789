#pragma once

#include "platform/widgets/WidgetConfiguration.h"
#include "timeline/Slot.h"
#include "timeline/SlotProvider.h"

#include <memory>

namespace tavrinel {

// The widget of one slot. It has no state: everything comes from its slot number.
template <Slot S>
struct PluginSlotWidget {
    widgetkit::WidgetConfiguration body() const {
        return widgetkit::StaticConfiguration<Entry>(
            widgetKind(S::number()), std::make_shared<const SlotProvider>(S::number()));
    }
};

}  // namespace tavrinel
