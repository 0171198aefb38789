#pragma once

// Helpers for the view tests: a live entry to draw, a view or widget laid out on its canvas, and
// queries over the laid-out tree's JSON. Unless a test passes the real measurer, texts are
// measured with a fixed advance, so that what is checked does not depend on font metrics.

#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/text/TextMeasurer.h"
#include "platform/widgets/Environment.h"
#include "platform/widgets/WidgetFamily.h"
#include "store/Entry.h"
#include "tests/support/FixedAdvanceTextMeasurer.h"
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

namespace widgettree {

// Members in the order the writer gives them, so that comparing a whole object checks it too.
using Json = nlohmann::ordered_json;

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

inline const testsupport::FixedAdvanceTextMeasurer& fixedAdvance() {
    static const testsupport::FixedAdvanceTextMeasurer instance;
    return instance;
}

// A view laid out on a canvas: the engine's result and its tree as JSON.
struct WidgetTree {
    ui::LayoutResult result;
    Json json;  // the whole document: family, widget URL, container background and root
    ui::Size canvas;

    const Json& root() const { return json["root"]; }
};

// Any view on a canvas of `canvas`, as a widget of the medium family would lay it out.
inline WidgetTree layOut(const ui::View& view, ui::Size canvas,
                         ui::Appearance appearance = ui::Appearance::light,
                         const ui::TextMeasurer& measurer = fixedAdvance(),
                         std::string_view family = "systemMedium") {
    ui::LayoutResult result = ui::layout(view, canvas, appearance, measurer);
    Json json = Json::parse(result.json(family));
    return {std::move(result), std::move(json), canvas};
}

// A widget view on its family's canvas.
inline WidgetTree layOut(const tavrinel::PluginWidgetView& view,
                         ui::Appearance appearance = ui::Appearance::light,
                         const ui::TextMeasurer& measurer = fixedAdvance()) {
    const auto family = view.family();
    return layOut(view.body(), widgetkit::displaySize(family), appearance, measurer,
                  widgetkit::name(family));
}

// The widget drawn for `entry` in `family`.
inline WidgetTree layOut(const tavrinel::Entry& entry, widgetkit::WidgetFamily family,
                         const ui::TextMeasurer& measurer,
                         ui::Appearance appearance = ui::Appearance::light) {
    return layOut(tavrinel::PluginWidgetView{family, entry, std::nullopt}, appearance, measurer);
}

// Every node of the tree under `node`, itself included, for which `match` holds, in pre-order
// (which is painting order).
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

inline std::vector<Json> ofType(const Json& node, const std::string& type) {
    return findAll(node, [&](const Json& n) { return n.value("type", "") == type; });
}

// The strings of all texts, in order.
inline std::vector<std::string> texts(const Json& node) {
    std::vector<std::string> strings;
    for (const Json& text : ofType(node, "Text")) {
        strings.push_back(text["text"]);
    }
    return strings;
}

// The first Text node showing `text`; a null JSON value when there is none.
inline Json textNode(const Json& node, const std::string& text) {
    auto found = findAll(node, [&](const Json& n) {
        return n.value("type", "") == "Text" && n.value("text", "") == text;
    });
    return found.empty() ? Json() : found.front();
}

// The names of all symbols drawn, in order.
inline std::vector<std::string> symbols(const Json& node) {
    std::vector<std::string> names;
    for (const Json& symbol :
         findAll(node, [](const Json& n) { return n.contains("systemName"); })) {
        names.push_back(symbol["systemName"]);
    }
    return names;
}

inline std::vector<Json> bitmaps(const Json& node) {
    return findAll(node, [](const Json& n) { return n.contains("imageSize"); });
}

inline std::vector<std::string> linkURLs(const Json& node) {
    std::vector<std::string> urls;
    for (const Json& link : ofType(node, "Link")) {
        urls.push_back(link["url"]);
    }
    return urls;
}

// The progress bar is the only geometry reader the layouts use.
inline bool hasProgressBar(const Json& node) {
    return !ofType(node, "GeometryReader").empty();
}

inline ui::Rect frameOf(const Json& node) {
    const Json& f = node["frame"];
    return {f[0], f[1], f[2], f[3]};
}

inline ui::Point centreOf(const Json& node) {
    ui::Rect f = frameOf(node);
    return {f.x + f.width / 2, f.y + f.height / 2};
}

}  // namespace widgettree
