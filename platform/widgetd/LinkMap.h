#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetd {

// Where a click on a widget's picture leads, as the extension drew it: clickable regions in
// painting order (later ones above), frames in points, and the widget's own URL.
struct LinkMap {
    struct Link {
        double x = 0, y = 0, width = 0, height = 0;
        std::string url;
        std::string title;  // what the button says, for screen readers; may be empty
        bool operator==(const Link&) const = default;
    };
    double width = 0, height = 0;
    std::optional<std::string> widgetURL;
    std::vector<Link> links;

    // The URL a click at (x, y) opens: the topmost region holding the point, else the widget's
    // URL; nothing outside the widget or when neither applies.
    std::optional<std::string> resolve(double x, double y) const;

    bool operator==(const LinkMap&) const = default;
};

// The map in the extension's JSON form, absent when `text` is no such map.
std::optional<LinkMap> parseLinkMap(std::string_view text);

// Whether the host may open `url`: only the widgets' own deep links, tavrinel://widget or
// tavrinel://widget/<path>, with nothing else in the URL (no user, port, query or fragment).
bool isWidgetDeepLink(std::string_view url);

}  // namespace widgetd
