/*
 * Turns one timeline entry into a complete widget. The body asks isMedia whether the player layout
 * applies and otherwise falls back to the card in tiles, which settles the removed, stopped and
 * empty cases before picking a layout by size. Both routes end in the same background and the same
 * action-free link, while layouts build links for single actions through the same method.
 */
#include "views/PluginWidgetView.h"

#include "platform/foundation/URLComponents.h"
#include "platform/ui/view/Views.h"
#include "views/Palette.h"
#include "views/TextRules.h"

namespace tavrinel {

using namespace ui;

Color PluginWidgetView::accent() const {
    std::optional<std::string> text;
    // A content accent wins merely by being present: if it cannot be read, the result is cobalt
    // and the plugin's own accent is not tried.
    if (entry.content && entry.content->accent) {
        text = entry.content->accent;
    } else if (entry.info && entry.info->accent) {
        text = entry.info->accent;
    }
    // The product's own colour follows the appearance, however the plugin spells it.
    if (text && asciiLowercased(*text) == "#2747c8") {
        return cobalt();
    }
    return colorFromHex(text, cobalt());
}

bool PluginWidgetView::hasBody() const {
    return entry.content &&
           (isNonEmpty(entry.content->title) || isNonEmpty(entry.content->subtitle));
}

bool PluginWidgetView::isMedia() const {
    const auto& content = entry.content;
    // A removed plugin, or one neither running nor previewed, fails here, so tiles gets to draw
    // its state.
    return content && content->style == "media" && entry.info &&
           (entry.preview || content->running == true) && hasBody();
}

std::string PluginWidgetView::link(std::optional<std::string_view> action) const {
    foundation::URLComponents components;
    components.setScheme("tavrinel");
    components.setHost("widget");
    std::string path = "/";
    if (entry.info) {
        path += entry.info->id;
    } else if (entry.content) {
        path += entry.content->plugin;
    }
    if (action) {
        path += "/";
        path += *action;
    }
    components.setPath(path);
    return components.url().value_or("tavrinel://widget");
}

View PluginWidgetView::body() const {
    View content = isMedia() ? media() : tiles();
    return content.containerBackground(glaze()).widgetURL(link());
}

View PluginWidgetView::tiles() const {
    const auto& content = entry.content;
    View state;
    // The order matters: a removed plugin shows the removal message even if its last content still
    // says running, and a stopped one hides its old titles.
    if (!entry.info) {
        state = empty("Este plugin foi removido. Instale de novo pela Loja do Tavrinel.");
    } else if (!entry.preview && !(content && content->running == true)) {
        state = stopped();
    } else if (!hasBody()) {
        state = empty(isNonEmpty(content->empty) ? *content->empty : "Nada para mostrar agora.");
    } else if (family() == widgetkit::WidgetFamily::systemSmall) {
        state = small();
    } else if (family() == widgetkit::WidgetFamily::systemLarge) {
        state = large();
    } else {
        // Takes every family other than small and large.
        state = medium();
    }
    return VStack(
        HorizontalAlignment::center, 0,
        {
            Rectangle().fill(accent()).frame(std::nullopt, 4),
            Group({state}).padding(12).frame(FlexibleFrame{
                .maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading}),
        });
}

}  // namespace tavrinel
