#pragma once

#include "platform/widgetd/LinkMap.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgetd::http {

// One placed widget as the page shows it.
struct ShownWidget {
    std::string id;
    std::string kind;
    std::string family;
    unsigned version = 0;          // of its picture, so that a new one is fetched anew
    std::optional<LinkMap> links;  // absent while nothing is drawn
    std::string name;              // the kind's display name; empty while it is not known
};

// Text for HTML content and attribute values.
std::string escapeHTML(std::string_view text);

// The desktop: each widget's picture at its size, its links as buttons over it, each widget
// named by its kind's display name and size ("Clima (médio)"), numbered where that name is
// shared. Complete without JavaScript; the script only keeps it current and posts without
// leaving the page.
std::string desktopHTML(const std::vector<ShownWidget>& widgets, std::string_view appearance,
                        std::string_view lastOpened);
// The widgets' part of the desktop alone, which the script swaps in when placements change.
std::string widgetsHTML(const std::vector<ShownWidget>& widgets);

// What a check of the extension found about each kind, for the plugin's author: messages by kind.
using Findings = std::map<std::string, std::vector<std::string>>;

// The gallery from the extension's configurations (absent: not known yet): a grid of cards,
// one per kind offered in some size, each with its name, description, a picker of its sizes
// with a preview at the widget's real size, "Adicionar", and the findings for its author
// behind a switch. Only the kinds whose name or description match `query` (all for an empty
// one); the script narrows them further as one types.
std::string galleryHTML(const std::optional<nlohmann::json>& configurations,
                        const Findings& findings = {}, std::string_view appearance = "system",
                        std::string_view query = "");

extern const std::string_view pageScript;
extern const std::string_view pageStyle;

}  // namespace widgetd::http
