#pragma once

#include <optional>
#include <string_view>

namespace widgetkit {

// The widget sizes offered on the desktop. No other family exists here.
enum class WidgetFamily { systemSmall, systemMedium, systemLarge };

// "systemSmall", "systemMedium", "systemLarge".
std::string_view name(WidgetFamily family);
std::optional<WidgetFamily> familyNamed(std::string_view name);

}  // namespace widgetkit
