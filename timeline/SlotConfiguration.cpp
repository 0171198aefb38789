/*
 * Derives a slot's gallery name, description and sizes from the plugin record placed in it. The
 * overloads taking a record do the work and touch no storage; those taking a slot number look the
 * record up in the store and pass it on.
 */
#include "timeline/SlotConfiguration.h"

#include "store/Store.h"

namespace tavrinel::slotConfiguration {
namespace {

using widgetkit::WidgetFamily;

const std::vector<std::string> defaultSizes{"small", "medium", "large"};
const std::vector<WidgetFamily> allFamilies{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                            WidgetFamily::systemLarge};

}  // namespace

std::optional<WidgetFamily> familyOfSize(const std::string& size) {
    if (size == "small") {
        return WidgetFamily::systemSmall;
    }
    if (size == "medium") {
        return WidgetFamily::systemMedium;
    }
    if (size == "large") {
        return WidgetFamily::systemLarge;
    }
    return std::nullopt;
}

std::string displayName(const std::optional<PluginInfo>& info) {
    if (!info) {
        return "Plugin";
    }
    // Only an absent icon brings the puzzle piece; an empty one leaves the leading space.
    return info->icon.value_or("\U0001F9E9") + " " + info->name;
}

std::string description(const std::optional<PluginInfo>& info) {
    if (!info) {
        return "";
    }
    // An empty description counts as missing, so the gallery falls back to the sentence below.
    if (info->description && !info->description->empty()) {
        return *info->description;
    }
    return "Widget do plugin " + info->plugin.value_or(info->name) + ".";
}

std::vector<widgetkit::WidgetFamily> families(const std::optional<PluginInfo>& info) {
    if (!info) {
        return {};
    }
    std::vector<WidgetFamily> result;
    // Absent sizes become the three defaults, while unknown words are dropped: "large", "huge",
    // "large" gives large twice. An empty list, or one with only unknown words, leaves the result
    // empty and so yields all three families.
    for (const auto& size : info->sizes.value_or(defaultSizes)) {
        if (auto family = familyOfSize(size)) {
            result.push_back(*family);
        }
    }
    return result.empty() ? allFamilies : result;
}

std::string displayName(std::int64_t slot) {
    return displayName(Store::plugin(slot));
}

std::string description(std::int64_t slot) {
    return description(Store::plugin(slot));
}

std::vector<widgetkit::WidgetFamily> families(std::int64_t slot) {
    return families(Store::plugin(slot));
}

}  // namespace tavrinel::slotConfiguration
