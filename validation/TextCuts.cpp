/*
 * Draws the widget of one slot in each family it supports, as a JSON tree, and reports the texts
 * that the tree marks as truncated. The texts come from the widget's own timeline; `content`
 * serves only to map a drawn text back to its member, by comparing strings. The list of widgets is
 * built on the first call and stays in the caller's `widgets` for later slots. A standard
 * exception anywhere on the way becomes a warning, so the rest of the validation goes on.
 */
#include "platform/widgets/WidgetRenderer.h"
#include "timeline/Slot.h"
#include "timeline/TavrinelWidgetBundle.h"
#include "validation/Checks.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace tavrinel::validation {
namespace {

using Json = nlohmann::ordered_json;

// What a truncated Text node says of itself; `lines` stays 0 when the node gives no count.
struct CutText {
    std::string text;
    std::int64_t lines = 0;
};

// Walks depth first, a node before its children. A node that is not an object, such as the null
// used for an absent root, ends that branch.
void collectCuts(const Json& node, std::vector<CutText>& cuts) {
    if (!node.is_object()) {
        return;
    }
    if (node.value("type", "") == "Text" && node.value("truncated", false)) {
        cuts.push_back({node.value("text", ""), node.value("lines", std::int64_t{0})});
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const auto& child : *children) {
            collectCuts(child, cuts);
        }
    }
}

// Where a drawn text comes from in the content file, when it is one of its texts as given.
std::string pointerOf(const WidgetContent& content, const std::string& text) {
    // An optional without a value equals no string, so an absent member does not match even an
    // empty text.
    auto is = [&](const std::optional<std::string>& member) { return member == text; };
    // The first match wins: when the title and a row hold the same text, a cut in either one
    // points at /title.
    if (is(content.title)) {
        return "/title";
    }
    if (is(content.subtitle)) {
        return "/subtitle";
    }
    if (is(content.note)) {
        return "/note";
    }
    if (is(content.empty)) {
        return "/empty";
    }
    if (is(content.badge)) {
        return "/badge";
    }
    if (is(content.name)) {
        return "/name";
    }
    for (std::size_t i = 0; content.lines && i < content.lines->size(); ++i) {
        const Row& row = (*content.lines)[i];
        const std::string at = "/lines/" + std::to_string(i);
        if (row.text == text) {
            return at + "/text";
        }
        if (row.detail == text) {
            return at + "/detail";
        }
    }
    for (std::size_t i = 0; content.actions && i < content.actions->size(); ++i) {
        if ((*content.actions)[i].title == text) {
            return "/actions/" + std::to_string(i) + "/title";
        }
    }
    // A text changed before drawing ends here: the header puts names in uppercase, so "Clima"
    // arrives as "CLIMA" and does not match /name. The finding then points at the file as a whole.
    return "";
}

std::string sizeWord(widgetkit::WidgetFamily family) {
    switch (family) {
        case widgetkit::WidgetFamily::systemSmall:
            return "small";
        case widgetkit::WidgetFamily::systemMedium:
            return "medium";
        case widgetkit::WidgetFamily::systemLarge:
            return "large";
    }
    return "";
}

std::string shortened(const std::string& text) {
    constexpr std::size_t longest = 48;
    if (text.size() <= longest) {
        return text;
    }
    // The limit counts bytes, so the cut could fall inside a UTF-8 character. Continuation bytes
    // have the form 10xxxxxx and are stepped over backwards: with a two-byte "é" at bytes 47 and
    // 48, the cut moves from 48 to 47 and drops the letter whole.
    std::size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return text.substr(0, cut) + "…";
}

}  // namespace

// The widget is laid out as the desktop shows it, by the same bundle, views and text layout, and
// the tree it draws says which texts did not fit.
void checkTextCuts(std::int64_t slot, const WidgetContent& content, const std::string& file,
                   Widgets& widgets, std::vector<Finding>& out) {
    try {
        if (!widgets) {
            widgets = TavrinelWidgetBundle{}.body();
        }
        const std::string kind = widgetKind(slot);
        for (const auto& widget : *widgets) {
            if (widget.kind != kind) {
                continue;
            }
            // Each family is measured by itself, so a text cut in two sizes gives two findings.
            for (auto family : widget.supportedFamilies) {
                auto timeline = widget.timeline({family, false});
                // Without an entry there is nothing to draw; otherwise only the first entry is
                // measured.
                if (!timeline || timeline->entries.empty()) {
                    continue;
                }
                widgetkit::RenderRequest request{family, ui::Appearance::light, 1,
                                                 widgetkit::RenderFormat::tree};
                auto tree = Json::parse(
                    widgetkit::renderWithLinks(widget, timeline->entries.front(), request).bytes);
                std::vector<CutText> cuts;
                collectCuts(tree.value("root", Json()), cuts);
                for (const auto& cut : cuts) {
                    const std::string lines = std::to_string(cut.lines);
                    out.push_back({Severity::info, file, pointerOf(content, cut.text),
                                   "\"" + shortened(cut.text) + "\" é cortado no tamanho " +
                                       sizeWord(family) + " (cabe em " + lines +
                                       (cut.lines == 1 ? " linha)" : " linhas)")});
                }
            }
        }
    } catch (const std::exception& error) {
        // Cuts already found in earlier families stay in `out` beside this warning.
        out.push_back(
            {Severity::warning, file, "",
             std::string("não consegui desenhar o widget para medir os textos: ") + error.what()});
    }
}

}  // namespace tavrinel::validation
