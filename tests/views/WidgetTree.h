#pragma once

#include "platform/ui/draw/LayoutResult.h"
#include "platform/widgets/Environment.h"
#include "tests/support/FixedAdvanceTextMeasurer.h"
#include "views/PluginWidgetView.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A widget view laid out on its family's canvas with the fixed-advance measurer, and its tree as
// JSON, for tests that look at what is drawn rather than at font metrics.
struct WidgetTree {
    ui::LayoutResult result;
    nlohmann::ordered_json json;

    // Every node, depth first in painting order, that satisfies `test`.
    std::vector<nlohmann::ordered_json> nodes(
        const std::function<bool(const nlohmann::ordered_json&)>& test) const {
        std::vector<nlohmann::ordered_json> found;
        std::function<void(const nlohmann::ordered_json&)> walk = [&](const auto& node) {
            if (test(node)) {
                found.push_back(node);
            }
            if (node.contains("children")) {
                for (const auto& child : node["children"]) {
                    walk(child);
                }
            }
        };
        walk(json["root"]);
        return found;
    }

    std::vector<nlohmann::ordered_json> ofType(const std::string& type) const {
        return nodes([&](const auto& node) { return node.value("type", "") == type; });
    }

    // The texts drawn, in painting order.
    std::vector<std::string> texts() const {
        std::vector<std::string> drawn;
        for (const auto& node : ofType("Text")) {
            drawn.push_back(node["text"]);
        }
        return drawn;
    }

    // The one Text node showing `text`; a null JSON value when there is none.
    nlohmann::ordered_json text(const std::string& text) const {
        auto found = nodes([&](const auto& node) {
            return node.value("type", "") == "Text" && node.value("text", "") == text;
        });
        return found.empty() ? nlohmann::ordered_json() : found.front();
    }
};

// Any view on a canvas of `size`, as a widget of the medium family would lay it out.
inline WidgetTree layOutView(const ui::View& view, ui::Size size,
                             ui::Appearance appearance = ui::Appearance::light) {
    static const FixedAdvanceTextMeasurer measurer;
    ui::LayoutResult result = ui::layout(view, size, appearance, measurer);
    auto json = nlohmann::ordered_json::parse(result.json("systemMedium"));
    return WidgetTree{std::move(result), std::move(json)};
}

inline WidgetTree layOutWidget(const tavrinel::PluginWidgetView& view,
                               ui::Appearance appearance = ui::Appearance::light) {
    static const FixedAdvanceTextMeasurer measurer;
    auto family = view.family();
    ui::LayoutResult result =
        ui::layout(view.body(), widgetkit::displaySize(family), appearance, measurer);
    auto json = nlohmann::ordered_json::parse(result.json(widgetkit::name(family)));
    return WidgetTree{std::move(result), std::move(json)};
}

}  // namespace testsupport
