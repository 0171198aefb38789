/*
 * Builds the HTML of the desktop page and the gallery page as strings. Small helpers each return
 * one piece of markup, and desktopHTML and galleryHTML join these under a shared head and header.
 * Text from outside the code, such as names, descriptions, ids and the search query, goes through
 * escapeHTML on its way into the markup. The forms written here post fields that
 * PageServer::post() reads by the same names, so field names and button values must change on both
 * sides together.
 */
#include "platform/widgetd/http/PageHtml.h"

#include "platform/widgetd/GalleryKinds.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace widgetd::http {
namespace {

// Formats a length for CSS and size attributes, so 170 becomes "170.00". g_ascii_formatd writes a
// point whatever the locale; printf under a Portuguese locale could write "170,00", which CSS
// rejects. Output longer than the buffer is cut.
std::string number(double value) {
    char text[32];
    g_ascii_formatd(text, sizeof text, "%.2f", value);
    return text;
}

// Raises the first letter by its ASCII offset, so "médio" becomes "Médio". An empty string, or one
// starting with a capital or a non-ASCII byte, comes back unchanged.
std::string capitalised(std::string text) {
    // The family labels start with an ASCII letter.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    }
    return text;
}

// The page's own colours follow the widgets' appearance when one is chosen, the browser's
// preference under "system".
std::string head(std::string_view title, std::string_view appearance) {
    // The charset has to be declared because the labels below hold accented UTF-8 text. With defer
    // the script runs after the body is parsed, so it finds the elements it works on.
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\" data-appearance=\"" + escapeHTML(appearance) +
           "\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" +
           escapeHTML(title) +
           "</title><link rel=\"stylesheet\" href=\"/page.css\">"
           "<script src=\"/page.js\" defer></script></head>\n";
}

// `current` is compared with each item's path, so callers pass exactly "/" or "/gallery"; with
// another value no item is marked as the current page.
std::string navigation(std::string_view current) {
    auto item = [&](std::string_view path, std::string_view label) {
        std::string html = "<a href=\"" + std::string(path) + "\"";
        if (path == current) {
            html += " aria-current=\"page\"";
        }
        return html + ">" + std::string(label) + "</a>";
    };
    return "<nav aria-label=\"Seções\">" + item("/", "Mesa") + item("/gallery", "Galeria") +
           "</nav>";
}

// Each button submits the form with its own value, so a choice works without script. "system" is
// sent as it stands, and post() turns it into a concrete appearance.
std::string appearanceSwitch(std::string_view chosen) {
    std::string html =
        "<form class=\"appearance\" method=\"post\" action=\"/appearance\">"
        "<fieldset><legend>Aparência</legend>";
    // The values are C strings, but `chosen` is a string_view, so the comparison below is by
    // content and not by pointer.
    for (auto [value, label] : {std::pair{"light", "Clara"}, std::pair{"dark", "Escura"},
                                std::pair{"system", "Do sistema"}}) {
        html += "<button name=\"appearance\" value=\"" + std::string(value) + "\" aria-pressed=\"" +
                (chosen == value ? "true" : "false") + "\">" + label + "</button>";
    }
    return html + "</fieldset></form>";
}

std::string pageHeader(std::string_view current, std::string_view appearance) {
    return "<header class=\"top\"><h1>Widgets</h1>" + navigation(current) +
           appearanceSwitch(appearance) + "</header>";
}

// An empty button laid over the picture at the link's own rectangle, in the same units as the
// frame's width and height. It has no text, so aria-label gives it a name. Takes raw text and
// escapes it here.
std::string linkButton(const std::string& value, const std::string& title, double x, double y,
                       double width, double height) {
    return "<button class=\"link\" name=\"link\" value=\"" + escapeHTML(value) + "\" title=\"" +
           escapeHTML(title) + "\" aria-label=\"" + escapeHTML(title) +
           "\" style=\"left:" + number(x) + "px;top:" + number(y) + "px;width:" + number(width) +
           "px;height:" + number(height) + "px\"></button>";
}

// Takes the unescaped label made by widgetLabels. A widget without a link map gets a placeholder
// frame; one with a map gets its picture with the link buttons over it. The caption and the remove
// form follow in both cases.
std::string widgetHTML(const ShownWidget& widget, const std::string& label) {
    // Escaped once here because both are used several times below. linkButton escapes its own
    // arguments, so it must get the raw `label`: passing `name` would turn "&" into "&amp;amp;".
    const std::string id = escapeHTML(widget.id);
    const std::string name = escapeHTML(label);
    std::string html = "<section class=\"widget " + escapeHTML(widget.family) + "\" data-id=\"" +
                       id + "\" data-label=\"" + name + "\" aria-label=\"" + name + "\">";
    if (!widget.links) {
        // The placeholder takes the family's usual size, or 170 by 170 for a family that
        // familyPoints does not know, so that it holds the place of the coming picture.
        auto size = familyPoints(widget.family).value_or(std::pair{170, 170});
        html += "<div class=\"frame pending\" style=\"width:" + std::to_string(size.first) +
                "px;height:" + std::to_string(size.second) + "px\">ainda não desenhado</div>";
    } else {
        const auto& map = *widget.links;
        const std::string width = number(map.width);
        const std::string height = number(map.height);
        html += "<div class=\"frame\" style=\"width:" + width + "px;height:" + height + "px\">";
        // The server does not read `v`; it only makes the address differ after each redraw, so
        // that the browser does not keep showing the picture it already has.
        html += "<img src=\"/picture/" + id + "?v=" + std::to_string(widget.version) +
                "\" width=\"" + width + "\" height=\"" + height + "\" alt=\"" + name + "\">";
        html +=
            "<form class=\"links\" method=\"post\" action=\"/click\">"
            "<input type=\"hidden\" name=\"id\" value=\"" +
            id + "\">";
        // The widget's own link lies under its buttons, as a click on the picture finds it.
        if (map.widgetURL) {
            // Covers the whole frame and is written first, so the buttons added afterwards come
            // later in the markup and lie above it. Its value is the word "widget" where the
            // others carry an index, and post() tells them apart by that.
            html += linkButton("widget", "Abrir " + label, 0, 0, map.width, map.height);
        }
        for (std::size_t index = 0; index < map.links.size(); ++index) {
            const auto& link = map.links[index];
            // The value is the link's position in map.links, so the third link posts link=2.
            // post() looks that index up in the map it reads at the time of the click. A link
            // without a title is named by its URL.
            html += linkButton(std::to_string(index), link.title.empty() ? link.url : link.title,
                               link.x, link.y, link.width, link.height);
        }
        html += "</form></div>";
    }
    // The visible label is hidden from assistive technology because the section already carries
    // the same text as its aria-label, and it would be read twice.
    html += "<div class=\"caption\"><span class=\"label\" aria-hidden=\"true\">" + name +
            "</span><form class=\"remove\" method=\"post\" action=\"/remove\">"
            "<input type=\"hidden\" name=\"id\" value=\"" +
            id + "\"><button aria-label=\"Remover " + name +
            "\">Remover</button></form></div></section>";
    return html;
}

// "Clima (médio)"; the second and later widgets of one name and size are numbered.
std::vector<std::string> widgetLabels(const std::vector<ShownWidget>& widgets) {
    // Two passes are needed: whether the first widget of a name gets a number depends on how many
    // share that name, which is known only once every label has been built.
    std::map<std::string, int> total;
    std::vector<std::string> labels;
    for (const auto& widget : widgets) {
        labels.push_back((widget.name.empty() ? widget.kind : widget.name) + " (" +
                         familyLabel(widget.family) + ")");
        ++total[labels.back()];
    }
    std::map<std::string, int> seen;
    for (auto& label : labels) {
        // Where a label is shared, the first holder is numbered too: two medium Clima widgets
        // become "Clima (médio, 1º)" and "Clima (médio, 2º)". A label that occurs once stays as it
        // is.
        if (total[label] > 1) {
            const int index = ++seen[label];
            // Goes in just before the closing parenthesis, which is a single byte, so size() - 1
            // is right even with accents in the label. The lookups above must come first, as this
            // changes the key they use.
            label.insert(label.size() - 1, ", " + std::to_string(index) + "º");
        }
    }
    return labels;
}

// PageServer::answerSnapshot takes this address apart again at its last slash, so the family must
// stay the last part and must not contain a slash.
std::string previewSource(const std::string& kind, const std::string& family) {
    return "/snapshot/" + escapeHTML(kind) + "/" + family;
}

// The preview of every family the kind is offered in, at the widget's size in CSS pixels;
// only the chosen one shows (by the page's style, without script).
std::string previews(const GalleryKind& kind) {
    std::string html = "<div class=\"previews\">";
    for (const auto& family : kind.families) {
        // The result is dereferenced without a test, so kind.families may hold only families that
        // familyPoints knows.
        const auto [width, height] = *familyPoints(family);
        const std::string source = previewSource(kind.kind, family);
        // The plain address stands for two pixels per point, and "@1x" and "@3x" ask for the other
        // densities, as answerSnapshot reads them. Lazy loading lets the browser put off previews
        // that are not in view, each of which costs the server a snapshot.
        html += "<img class=\"preview\" data-family=\"" + family + "\" src=\"" + source +
                "\" srcset=\"" + source + "@1x 1x, " + source + " 2x, " + source +
                "@3x 3x\" width=\"" + std::to_string(width) + "\" height=\"" +
                std::to_string(height) + "\" alt=\"Prévia de " + escapeHTML(kind.name) + " (" +
                familyLabel(family) + ")\" loading=\"lazy\">";
    }
    return html + "</div>";
}

std::string sizePicker(const GalleryKind& kind) {
    std::string html = "<fieldset class=\"sizes\"><legend>Tamanho</legend>";
    bool first = true;
    for (const auto& family : kind.families) {
        // The first family starts checked, so a submitted form carries a size even if the person
        // picks none. Every card has its own form, so the shared field name "family" does not link
        // the cards' choices.
        html += "<label class=\"segment\"><input type=\"radio\" name=\"family\" value=\"" + family +
                "\"" + (first ? " checked" : "") + "><span>" + capitalised(familyLabel(family)) +
                "</span></label>";
        first = false;
    }
    return html + "</fieldset>";
}

// `index` only has to be unique within the page: it makes the heading id, such as "kind-2", that
// aria-labelledby refers to. data-search holds the folded name and description, ready for
// filtering in the browser.
std::string card(const GalleryKind& kind, std::size_t index, const Findings& findings) {
    const std::string name = escapeHTML(kind.name);
    const std::string heading = "kind-" + std::to_string(index);
    std::string html = "<li class=\"card\" data-kind=\"" + escapeHTML(kind.kind) +
                       "\" data-search=\"" +
                       escapeHTML(searchFolded(kind.name) + " " + searchFolded(kind.description)) +
                       "\"><article aria-labelledby=\"" + heading + "\">" + previews(kind) +
                       "<h2 id=\"" + heading + "\">" + name + "</h2>";
    if (!kind.description.empty()) {
        html += "<p class=\"description\">" + escapeHTML(kind.description) + "</p>";
    }
    html +=
        "<form class=\"place\" method=\"post\" action=\"/place\">"
        "<input type=\"hidden\" name=\"kind\" value=\"" +
        escapeHTML(kind.kind) + "\">" + sizePicker(kind) +
        "<button class=\"add\" aria-label=\"Adicionar " + name + "\">Adicionar</button></form>";
    // Findings are keyed by the kind's identifier, not its display name. A missing entry and an
    // empty list both leave the section out.
    if (auto found = findings.find(kind.kind); found != findings.end() && !found->second.empty()) {
        html += "<div class=\"findings\"><h3>Para autores</h3><ul>";
        for (const auto& finding : found->second) {
            html += "<li>" + escapeHTML(finding) + "</li>";
        }
        html += "</ul></div>";
    }
    return html + "</article></li>";
}

std::string countText(std::size_t shown) {
    if (shown == 0) {
        return "Nenhum widget encontrado.";
    }
    return shown == 1 ? "1 widget" : std::to_string(shown) + " widgets";
}

}  // namespace

// Replaces the characters that could end a text or a quoted attribute, so "a<b" becomes "a&lt;b".
// It makes one pass, so the "&" of an inserted entity is not escaped again. UTF-8 letters pass
// through whole, as none of their bytes equals an ASCII character. Escape a text once only.
std::string escapeHTML(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string widgetsHTML(const std::vector<ShownWidget>& widgets) {
    std::string html = "<main id=\"desktop\">";
    const auto labels = widgetLabels(widgets);
    // widgetLabels returns one label per widget in the same order, so one index serves both lists.
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        html += widgetHTML(widgets[i], labels[i]);
    }
    if (widgets.empty()) {
        html +=
            "<p class=\"empty\">Nenhum widget na mesa. Adicione um pela "
            "<a href=\"/gallery\">galeria</a>.</p>";
    }
    return html + "</main>";
}

std::string desktopHTML(const std::vector<ShownWidget>& widgets, std::string_view appearance,
                        std::string_view lastOpened) {
    std::string html = head("Widgets — mesa", appearance) + "<body>" + pageHeader("/", appearance);
    // The paragraph is written even when nothing was opened: a live region is announced reliably
    // only if it was on the page before its text changed.
    html += "<p id=\"opened\" role=\"status\" aria-live=\"polite\">";
    if (!lastOpened.empty()) {
        html += "Aberto: <code>" + escapeHTML(lastOpened) + "</code>";
    }
    html += "</p>" + widgetsHTML(widgets) + "</body></html>\n";
    return html;
}

std::string galleryHTML(const std::optional<nlohmann::json>& configurations,
                        const Findings& findings, std::string_view appearance,
                        std::string_view query) {
    std::string html = head("Widgets — galeria", appearance) + "<body>" +
                       pageHeader("/gallery", appearance) + "<main id=\"gallery-page\">";
    // Absent configurations and ones that are not an array get the same notice, and the page ends
    // there without search field, count or grid.
    if (!configurations || !configurations->is_array()) {
        html +=
            "<p class=\"empty\">A extensão ainda não disse que widgets oferece; "
            "recarregue em instantes.</p>";
        return html + "</main></body></html>\n";
    }
    const auto kinds = galleryKinds(*configurations);
    // Kinds with an empty list of findings do not count, so the switch appears only if some kind
    // has a message.
    const bool anyFindings = std::any_of(findings.begin(), findings.end(),
                                         [](auto& found) { return !found.second.empty(); });
    html +=
        "<div class=\"tools\"><form class=\"search\" role=\"search\" method=\"get\" "
        "action=\"/gallery\"><label for=\"gallery-search\">Buscar widgets</label>"
        "<input id=\"gallery-search\" type=\"search\" name=\"q\" autocomplete=\"off\" "
        "placeholder=\"Nome ou descrição\" value=\"" +
        escapeHTML(query) + "\"><button type=\"submit\">Buscar</button></form>";
    if (anyFindings) {
        // What the extension's check found is for plugin authors, not for every person adding
        // a widget: shown on request.
        html +=
            "<label class=\"authors\"><input type=\"checkbox\" id=\"authors\" role=\"switch\">"
            "Para autores</label>";
    }
    html += "</div>";
    std::size_t shown = 0;
    std::string cards;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // A kind offered in no size (a slot no plugin holds) cannot be added: not shown.
        if (!kinds[i].families.empty() && matchesSearch(kinds[i], query)) {
            // Passes the position among all kinds, not among those shown, so heading ids may skip
            // numbers: if the second kind does not match, the ids run "kind-0", "kind-2".
            cards += card(kinds[i], i, findings);
            ++shown;
        }
    }
    // The count stands above the grid but is known only after the loop, which is why the cards
    // were gathered in a string of their own.
    html += "<p id=\"gallery-count\" role=\"status\" aria-live=\"polite\">" + countText(shown) +
            "</p><p id=\"gallery-status\" role=\"status\" aria-live=\"polite\"></p>"
            "<ul class=\"grid\" id=\"gallery\">" +
            cards + "</ul>";
    return html + "</main></body></html>\n";
}

}  // namespace widgetd::http
