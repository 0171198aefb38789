#pragma once

#include "platform/widgets/WidgetConfiguration.h"

#include <vector>

namespace tavrinel {

// The extension's widgets: one per slot, in slot order.
struct TavrinelWidgetBundle {
    std::vector<widgetkit::WidgetConfiguration> body() const;
};

}  // namespace tavrinel
