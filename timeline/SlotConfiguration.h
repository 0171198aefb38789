#pragma once

#include "platform/widgets/WidgetFamily.h"
#include "store/Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a slot widget shows in the widget gallery, taken from the plugin the host placed in the
// slot (`info`, absent for an empty slot). The functions taking a slot number read the index
// anew each: nothing is kept between them.
namespace tavrinel::slotConfiguration {

// The plugin's icon (or the puzzle piece when it has none), a space, and its name; "Plugin" for
// an empty slot.
std::string displayName(const std::optional<PluginInfo>& info);
std::string displayName(std::int64_t slot);

// The plugin's description, or "Widget do plugin <plugin or name>."; empty for an empty slot.
std::string description(const std::optional<PluginInfo>& info);
std::string description(std::int64_t slot);

// The family a size word names ("small", "medium" or "large", exactly); absent for any other word,
// which the gallery then leaves out.
std::optional<widgetkit::WidgetFamily> familyOfSize(const std::string& size);

// The families of the plugin's recognised size names in its order, duplicates kept; all three
// when it names none; none for an empty slot.
std::vector<widgetkit::WidgetFamily> families(const std::optional<PluginInfo>& info);
std::vector<widgetkit::WidgetFamily> families(std::int64_t slot);

}  // namespace tavrinel::slotConfiguration
