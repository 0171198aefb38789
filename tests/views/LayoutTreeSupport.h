#pragma once

// Helpers for the layout tests: a live entry to draw, the widget laid out for a family, and
// queries over the laid-out tree's JSON.

#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/widgets/Environment.h"
#include "platform/widgets/WidgetFamily.h"
#include "store/Entry.h"
#include "views/PluginWidgetView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace ui {

// Frames in test failures as (x, y, w, h).
inline void PrintTo(const Rect& rect, std::ostream* os) {
    *os << "(" << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << ")";
}

}  // namespace ui

namespace layouttests {

using Json = nlohmann::json;

inline constexpr const char* pluginId = "demo";
inline constexpr const char* widgetURL = "tavrinel://widget/demo";

// An entry of a placed, running plugin "demo" showing `content`.
inline tavrinel::Entry liveEntry(tavrinel::WidgetContent content,
                                 std::optional<std::string> accent = std::nullopt) {
    tavrinel::Entry entry;
    entry.info = tavrinel::PluginInfo{.id = pluginId, .name = "Demo", .accent = std::move(accent)};
    content.plugin = pluginId;
    content.running = true;
    entry.content = std::move(content);
    entry.anyPlugin = true;
    return entry;
}

inline std::string actionURL(const std::string& id) {
    return std::string(widgetURL) + "/" + id;
}

// The widget drawn for `entry` in `family`: the engine's result and its tree as JSON.
struct LaidOutWidget {
    ui::LayoutResult result;
    Json tree;  // the "root" node
    ui::Size canvas;
};

inline LaidOutWidget layOut(const tavrinel::Entry& entry, widgetkit::WidgetFamily family,
                            const ui::TextMeasurer& measurer,
                            ui::Appearance appearance = ui::Appearance::light) {
    tavrinel::PluginWidgetView view{family, entry, std::nullopt};
    ui::Size canvas = widgetkit::displaySize(family);
    ui::LayoutResult result = ui::layout(view.body(), canvas, appearance, measurer);
    Json json = Json::parse(result.json(widgetkit::name(family)));
    return {std::move(result), std::move(json["root"]), canvas};
}

// Every node of the tree (pre-order, which is painting order) for which `match` holds.
inline std::vector<Json> findAll(const Json& node, const std::function<bool(const Json&)>& match) {
    std::vector<Json> found;
    std::function<void(const Json&)> visit = [&](const Json& current) {
        if (match(current)) {
            found.push_back(current);
        }
        if (current.contains("children")) {
            for (const Json& child : current["children"]) {
                visit(child);
            }
        }
    };
    visit(node);
    return found;
}

inline std::vector<Json> ofType(const Json& tree, const std::string& type) {
    return findAll(tree, [&](const Json& node) { return node["type"] == type; });
}

// The strings of all texts, in order.
inline std::vector<std::string> texts(const Json& tree) {
    std::vector<std::string> strings;
    for (const Json& node : ofType(tree, "Text")) {
        strings.push_back(node["text"]);
    }
    return strings;
}

// The names of all symbols drawn, in order.
inline std::vector<std::string> symbols(const Json& tree) {
    std::vector<std::string> names;
    for (const Json& node : findAll(tree, [](const Json& n) { return n.contains("systemName"); })) {
        names.push_back(node["systemName"]);
    }
    return names;
}

inline std::vector<Json> bitmaps(const Json& tree) {
    return findAll(tree, [](const Json& node) { return node.contains("imageSize"); });
}

inline std::vector<std::string> linkURLs(const Json& tree) {
    std::vector<std::string> urls;
    for (const Json& node : ofType(tree, "Link")) {
        urls.push_back(node["url"]);
    }
    return urls;
}

// The progress bar is the only geometry reader the layouts use.
inline bool hasProgressBar(const Json& tree) {
    return !ofType(tree, "GeometryReader").empty();
}

inline ui::Rect frameOf(const Json& node) {
    const Json& f = node["frame"];
    return {f[0], f[1], f[2], f[3]};
}

inline ui::Point centreOf(const Json& node) {
    ui::Rect f = frameOf(node);
    return {f.x + f.width / 2, f.y + f.height / 2};
}

}  // namespace layouttests
