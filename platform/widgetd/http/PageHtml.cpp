#include "platform/widgetd/http/PageHtml.h"

#include <glib.h>

#include <cstdio>

namespace widgetd::http {
namespace {

std::string number(double value) {
    char text[32];
    g_ascii_formatd(text, sizeof text, "%.2f", value);
    return text;
}

std::string familyName(std::string_view system) {
    if (system == "systemSmall") {
        return "small";
    }
    if (system == "systemMedium") {
        return "medium";
    }
    if (system == "systemLarge") {
        return "large";
    }
    return "";
}

std::string familyLabel(std::string_view family) {
    if (family == "small") {
        return "pequeno";
    }
    if (family == "medium") {
        return "médio";
    }
    if (family == "large") {
        return "grande";
    }
    return std::string(family);
}

// The page's own colours follow the widgets' appearance when one is chosen.
std::string head(std::string_view title, std::string_view appearance = "system") {
    return "<!DOCTYPE html>\n<html lang=\"pt-BR\" data-appearance=\"" + escapeHTML(appearance) +
           "\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width\">"
           "<title>" +
           escapeHTML(title) +
           "</title><link rel=\"stylesheet\" href=\"/page.css\">"
           "<script src=\"/page.js\" defer></script></head>\n";
}

std::string navigation(std::string_view current) {
    auto item = [&](std::string_view path, std::string_view label) {
        std::string html = "<a href=\"" + std::string(path) + "\"";
        if (path == current) {
            html += " aria-current=\"page\"";
        }
        return html + ">" + std::string(label) + "</a>";
    };
    return "<nav>" + item("/", "Mesa") + " " + item("/gallery", "Galeria") + "</nav>";
}

std::string appearanceSwitch(std::string_view chosen) {
    std::string html =
        "<form class=\"appearance\" method=\"post\" action=\"/appearance\">"
        "<fieldset><legend>Aparência</legend>";
    for (auto [value, label] : {std::pair{"light", "Clara"}, std::pair{"dark", "Escura"},
                                std::pair{"system", "Do sistema"}}) {
        html += "<button name=\"appearance\" value=\"" + std::string(value) + "\" aria-pressed=\"" +
                (chosen == value ? "true" : "false") + "\">" + label + "</button>";
    }
    return html + "</fieldset></form>";
}

std::string linkButton(const std::string& value, const std::string& title, double x, double y,
                       double width, double height) {
    return "<button class=\"link\" name=\"link\" value=\"" + escapeHTML(value) + "\" title=\"" +
           escapeHTML(title) + "\" aria-label=\"" + escapeHTML(title) +
           "\" style=\"left:" + number(x) + "px;top:" + number(y) + "px;width:" + number(width) +
           "px;height:" + number(height) + "px\"></button>";
}

std::string widgetHTML(const ShownWidget& widget) {
    const std::string id = escapeHTML(widget.id);
    const std::string name = escapeHTML(widget.kind) + " (" + familyLabel(widget.family) + ")";
    std::string html = "<section class=\"widget " + escapeHTML(widget.family) + "\" data-id=\"" +
                       id + "\" aria-label=\"" + name + "\">";
    if (!widget.links) {
        html += "<div class=\"frame pending\">ainda não desenhado</div>";
    } else {
        const auto& map = *widget.links;
        const std::string width = number(map.width);
        const std::string height = number(map.height);
        html += "<div class=\"frame\" style=\"width:" + width + "px;height:" + height + "px\">";
        html += "<img src=\"/picture/" + id + "?v=" + std::to_string(widget.version) +
                "\" width=\"" + width + "\" height=\"" + height + "\" alt=\"" + name + "\">";
        html +=
            "<form class=\"links\" method=\"post\" action=\"/click\">"
            "<input type=\"hidden\" name=\"id\" value=\"" +
            id + "\">";
        // The widget's own link lies under its buttons, as a click on the picture finds it.
        if (map.widgetURL) {
            html += linkButton("widget", "Abrir " + widget.kind, 0, 0, map.width, map.height);
        }
        for (std::size_t index = 0; index < map.links.size(); ++index) {
            const auto& link = map.links[index];
            html += linkButton(std::to_string(index), link.title.empty() ? link.url : link.title,
                               link.x, link.y, link.width, link.height);
        }
        html += "</form></div>";
    }
    html +=
        "<form class=\"remove\" method=\"post\" action=\"/remove\">"
        "<input type=\"hidden\" name=\"id\" value=\"" +
        id + "\"><button>Remover " + escapeHTML(widget.kind) + "</button></form></section>";
    return html;
}

}  // namespace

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
    for (const auto& widget : widgets) {
        html += widgetHTML(widget);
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
    std::string html = head("Widgets — mesa", appearance) + "<body><header><h1>Widgets</h1>" +
                       navigation("/") + appearanceSwitch(appearance) + "</header>";
    html += "<p id=\"opened\" role=\"status\" aria-live=\"polite\">";
    if (!lastOpened.empty()) {
        html += "Aberto: <code>" + escapeHTML(lastOpened) + "</code>";
    }
    html += "</p>" + widgetsHTML(widgets) + "</body></html>\n";
    return html;
}

std::string galleryHTML(const std::optional<nlohmann::json>& configurations,
                        const Findings& findings) {
    std::string html = head("Widgets — galeria") + "<body><header><h1>Galeria</h1>" +
                       navigation("/gallery") + "</header><main id=\"gallery\">";
    if (!configurations || !configurations->is_array()) {
        html +=
            "<p class=\"empty\">A extensão ainda não disse que widgets oferece; "
            "recarregue em instantes.</p>";
    } else {
        for (const auto& configuration : *configurations) {
            if (!configuration.is_object() || !configuration.contains("kind") ||
                !configuration["kind"].is_string()) {
                continue;
            }
            const std::string kind = configuration["kind"].get<std::string>();
            const std::string name = configuration.value("displayName", kind);
            const std::string description = configuration.value("description", "");
            html += "<section class=\"slot\" data-kind=\"" + escapeHTML(kind) + "\"><h2>" +
                    escapeHTML(name) + "</h2><p class=\"kind\"><code>" + escapeHTML(kind) +
                    "</code></p><p>" + escapeHTML(description) + "</p><div class=\"snapshots\">";
            const auto& families = configuration.value("supportedFamilies", nlohmann::json());
            if (!families.is_array() || families.empty()) {
                html += "<p class=\"empty\">Não oferecido em nenhum tamanho.</p>";
            }
            for (const auto& family : families) {
                if (!family.is_string()) {
                    continue;
                }
                const std::string shortName = familyName(family.get<std::string>());
                if (shortName.empty()) {
                    continue;
                }
                // Drawn at two pixels per point: shown at its size in points.
                const std::string source = "/snapshot/" + escapeHTML(kind) + "/" + shortName;
                html += "<figure><img src=\"" + source + "\" srcset=\"" + source + " 2x\" alt=\"" +
                        escapeHTML(name) + " " + familyLabel(shortName) +
                        "\" loading=\"lazy\"><figcaption>" + familyLabel(shortName) +
                        "<form class=\"place\" method=\"post\" action=\"/place\">"
                        "<input type=\"hidden\" name=\"kind\" value=\"" +
                        escapeHTML(kind) + "\"><input type=\"hidden\" name=\"family\" value=\"" +
                        shortName + "\"><button>Adicionar " + familyLabel(shortName) +
                        "</button></form></figcaption></figure>";
            }
            html += "</div>";
            if (auto found = findings.find(kind);
                found != findings.end() && !found->second.empty()) {
                html += "<div class=\"findings\"><h3>Para o autor do plugin</h3><ul>";
                for (const auto& finding : found->second) {
                    html += "<li>" + escapeHTML(finding) + "</li>";
                }
                html += "</ul></div>";
            }
            html += "</section>";
        }
    }
    return html + "</main></body></html>\n";
}

}  // namespace widgetd::http
