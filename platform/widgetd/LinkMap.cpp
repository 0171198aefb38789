/*
 * Reads the extension's JSON into a LinkMap, finds the URL under a point in it, and tells whether
 * a URL is one the host may open. The three steps stand apart: parseLinkMap and resolve pass URLs
 * on as text without asking isWidgetDeepLink, so a caller that means to open one asks it
 * separately.
 */
#include "platform/widgetd/LinkMap.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <string>

namespace widgetd {
namespace {

using Json = nlohmann::json;

bool isFrame(const Json& frame) {
    if (!frame.is_array() || frame.size() != 4) {
        return false;
    }
    for (const auto& value : frame) {
        if (!value.is_number()) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<std::string> LinkMap::resolve(double x, double y) const {
    // Written as a negation so that a NaN coordinate, for which each comparison is false, falls
    // outside too. The right and bottom edges are excluded: with width 100, x = 99.5 is inside and
    // x = 100 is not.
    if (!(x >= 0 && y >= 0 && x < width && y < height)) {
        return std::nullopt;
    }
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        if (x >= link->x && x < link->x + link->width && y >= link->y &&
            y < link->y + link->height) {
            return link->url;
        }
    }
    return widgetURL;
}

std::optional<LinkMap> parseLinkMap(std::string_view text) {
    // With exceptions off, malformed text gives a discarded value, which is no object and so is
    // refused below.
    Json map = Json::parse(text, nullptr, false);
    if (!map.is_object() || !map.contains("size") || !map.contains("links") ||
        !map["links"].is_array()) {
        return std::nullopt;
    }
    const Json& size = map["size"];
    if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number()) {
        return std::nullopt;
    }
    LinkMap parsed{.width = size[0].get<double>(), .height = size[1].get<double>()};
    if (map.contains("widgetURL") && map["widgetURL"].is_string()) {
        parsed.widgetURL = map["widgetURL"].get<std::string>();
    }
    for (const auto& link : map["links"]) {
        // One bad link refuses the whole map, while a widgetURL or title of the wrong type is
        // treated as absent.
        if (!link.is_object() || !link.contains("frame") || !isFrame(link["frame"]) ||
            !link.contains("url") || !link["url"].is_string()) {
            return std::nullopt;
        }
        const Json& frame = link["frame"];
        std::string title;
        if (link.contains("title") && link["title"].is_string()) {
            title = link["title"].get<std::string>();
        }
        parsed.links.push_back({frame[0].get<double>(), frame[1].get<double>(),
                                frame[2].get<double>(), frame[3].get<double>(),
                                link["url"].get<std::string>(), std::move(title)});
    }
    return parsed;
}

bool isWidgetDeepLink(std::string_view url) {
    // A URL is printable ASCII without spaces; the parser below would take a line break too.
    for (char c : url) {
        if (c <= ' ' || c >= 0x7f) {
            return false;
        }
    }
    std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri) {
        return false;
    }
    // These strings belong to uri, so the comparisons must be done before it is released. A port
    // of -1 means none was given.
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* path = g_uri_get_path(uri);
    bool allowed = scheme && g_ascii_strcasecmp(scheme, "tavrinel") == 0 && host &&
                   std::string_view(host) == "widget" && !g_uri_get_userinfo(uri) &&
                   g_uri_get_port(uri) == -1 && !g_uri_get_query(uri) && !g_uri_get_fragment(uri) &&
                   (path[0] == '\0' || path[0] == '/');
    g_uri_unref(uri);
    return allowed;
}

}  // namespace widgetd
