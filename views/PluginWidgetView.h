#pragma once

#include "platform/appearance/Color.h"
#include "platform/ui/view/View.h"
#include "platform/widgets/WidgetFamily.h"
#include "store/Entry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrinel {

// The one view that draws a timeline entry: the media layout or the standard card, with the
// removed, closed or empty state or the layout of the widget's size. A plain value rebuilt for
// every rendering; every member is computed from the fields on each use.
struct PluginWidgetView {
    widgetkit::WidgetFamily systemFamily = widgetkit::WidgetFamily::systemMedium;
    Entry entry;
    std::optional<widgetkit::WidgetFamily> familyOverride;

    // The whole widget, with its background and its link.
    ui::View body() const;

    // The plugin's colour: the content's accent before the plugin's, "#2747c8" in any letter case
    // as the adaptive cobalt, anything unreadable as cobalt.
    ui::Color accent() const;
    // Whether the content has a non-empty title or subtitle.
    bool hasBody() const;
    // Whether the entry is drawn by the media layout.
    bool isMedia() const;
    // The widget's deep link, tavrinel://widget/<plugin>[/<action>].
    std::string link(std::optional<std::string_view> action = std::nullopt) const;

    // The standard card: accent stripe over the state or layout chosen for the entry.
    ui::View tiles() const;

    // Blocks shared by the layouts. A block that draws nothing is an empty view, which takes no
    // place and no spacing in its stack.
    ui::View header() const;
    ui::View artwork(double side) const;
    ui::View titles() const;
    ui::View progress() const;
    ui::View lines(std::size_t count) const;
    ui::View buttons(std::size_t count, bool labels) const;

    // States without content to lay out.
    ui::View stopped() const;
    ui::View empty(const std::string& message) const;

    // Layouts of a live plugin.
    ui::View small() const;
    ui::View medium() const;
    ui::View large() const;
    ui::View media() const;

    // The effective family: the override when there is one.
    widgetkit::WidgetFamily family() const { return familyOverride.value_or(systemFamily); }
};

}  // namespace tavrinel
