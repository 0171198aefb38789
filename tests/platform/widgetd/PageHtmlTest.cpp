/*
 * Renders the desktop, widget list and gallery pages from data built in memory and searches the
 * HTML for literal fragments. Because the fragments include attribute order, spacing and number
 * format, a harmless-looking change to the markup can fail these tests. The gallery tests share
 * one set of configurations and read the visible cards back with shownKinds. Findings reach the
 * gallery keyed by kind, the form that findingsFromValidation produces from the check's JSON
 * answer.
 */
#include "platform/widgetd/http/ExtensionFindings.h"
#include "platform/widgetd/http/PageHtml.h"

#include <gtest/gtest.h>

namespace widgetd::http {
namespace {

// Names, descriptions and link titles come from plugins: none may become markup on the page.
TEST(PageHtml, WhatPluginsSayStaysText) {
    // Begins with a quote and a bracket, which would close a double-quoted attribute and its tag,
    // and carries single quotes as well, so one string tries both text and attribute positions.
    const std::string hostile = "\"><script>alert(1)</script><img src=x onerror='y'>";
    LinkMap links{.width = 100, .height = 50, .widgetURL = "tavrinel://widget/a", .links = {}};
    links.links.push_back({10, 10, 20, 20, "tavrinel://widget/a/b", hostile});
    std::vector<ShownWidget> widgets{{hostile, hostile, "small", 3, links}};
    auto configurations = nlohmann::json::array({{{"kind", hostile},
                                                  {"displayName", hostile},
                                                  {"description", hostile},
                                                  {"supportedFamilies", {"systemSmall"}}}});
    // The same string goes in as id, kind, link title, display name, description and finding, so a
    // single place that forgets to escape shows up in one of the two pages.
    for (const std::string& html : {desktopHTML(widgets, "dark", hostile),
                                    galleryHTML(configurations, {{hostile, {hostile}}})}) {
        EXPECT_EQ(html.find("<script>"), std::string::npos);
        EXPECT_EQ(html.find("<img src=x"), std::string::npos);
        EXPECT_EQ(html.find("'y'"), std::string::npos);
        // The escaped form has to be present: without this check, a page that dropped the text
        // altogether would pass the three searches above.
        EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    }
}

// The kinds of a gallery whose cards a page shows, in order.
std::vector<std::string> shownKinds(const std::string& html) {
    std::vector<std::string> kinds;
    // The whole opening of the list item is matched, so a data-kind attribute on some other
    // element is not counted as a card.
    const std::string marker = "<li class=\"card\" data-kind=\"";
    for (auto at = html.find(marker); at != std::string::npos; at = html.find(marker, at + 1)) {
        const auto start = at + marker.size();
        // The kind runs from the end of the marker to the next quote: for data-kind="a" that quote
        // is one past the start, which gives a length of 1.
        kinds.push_back(html.substr(start, html.find('"', start) - start));
    }
    return kinds;
}

// Kind "a" lists its large size before its small one, so the page has to order them itself, and
// has an accent in its name for the search. Kind "c" supports no size and so should get no card.
const nlohmann::json galleryConfigurations =
    nlohmann::json::array({{{"kind", "a"},
                            {"displayName", "Música"},
                            {"description", "O que toca agora"},
                            {"supportedFamilies", {"systemLarge", "systemSmall"}}},
                           {{"kind", "b"},
                            {"displayName", "Downloads"},
                            {"description", "Acompanhe o progresso"},
                            {"supportedFamilies", {"systemMedium"}}},
                           {{"kind", "c"},
                            {"displayName", "Vazio"},
                            {"description", "Nenhum plugin neste lugar"},
                            {"supportedFamilies", nlohmann::json::array()}}});

TEST(PageHtml, TheGalleryOffersEachKindInItsSizesAtTheirRealSize) {
    const std::string html = galleryHTML(galleryConfigurations, {{"b", {"sem linha do tempo"}}});
    EXPECT_EQ(shownKinds(html), (std::vector<std::string>{"a", "b"}));
    // Only the offered sizes, smallest first and chosen; each preview sized in CSS pixels,
    // with the pictures for each screen scale.
    EXPECT_NE(html.find("value=\"small\" checked><span>Pequeno</span>"), std::string::npos);
    EXPECT_NE(html.find("value=\"large\"><span>Grande</span>"), std::string::npos);
    const auto a = html.find("data-kind=\"a\"");
    // Cuts out the first card, from its own kind up to the next one's. The absence of a medium
    // size must be checked within it, because card "b" does offer medium. This relies on the cards
    // keeping the order of the configurations.
    const std::string cardA = html.substr(a, html.find("data-kind=\"b\"") - a);
    EXPECT_EQ(cardA.find("value=\"medium\""), std::string::npos);
    // The plain snapshot name stands for scale 2, and the other scales carry a suffix. Width and
    // height stay at 170 whichever picture the browser picks.
    EXPECT_NE(html.find("src=\"/snapshot/a/small\" srcset=\"/snapshot/a/small@1x 1x, "
                        "/snapshot/a/small 2x, /snapshot/a/small@3x 3x\" width=\"170\" "
                        "height=\"170\""),
              std::string::npos);
    EXPECT_NE(html.find("width=\"364\" height=\"382\" alt=\"Prévia de Música (grande)\""),
              std::string::npos);
    EXPECT_NE(html.find("aria-label=\"Adicionar Música\">Adicionar</button>"), std::string::npos);
    // A kind offered in no size cannot be added, and is not shown.
    EXPECT_EQ(html.find("Vazio"), std::string::npos);
    // The findings sit in their kind's card, behind the authors' switch.
    const auto finding = html.find("<li>sem linha do tempo</li>");
    EXPECT_GT(finding, html.find("data-kind=\"b\""));
    EXPECT_NE(html.find("id=\"authors\" role=\"switch\">Para autores"), std::string::npos);
    // With no findings there is nothing to switch on, so the switch itself is left out.
    EXPECT_EQ(galleryHTML(galleryConfigurations, {}).find("id=\"authors\""), std::string::npos);
}

TEST(PageHtml, TheGallerySearchMatchesNameAndDescriptionWithoutCaseOrAccents) {
    // "musica" has to find "Música", and "toca agora" is found in a description. "toca progresso"
    // takes one word from each of two kinds, and matches neither. The empty query shows both kinds
    // that have a size.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {"a", "b"}},      {"musica", {"a"}},      {"DOWNLOAD", {"b"}}, {"progresso", {"b"}},
        {"toca agora", {"a"}}, {"toca progresso", {}}, {"nada", {}},
    };
    for (const auto& [query, kinds] : cases) {
        const std::string html = galleryHTML(galleryConfigurations, {}, "dark", query);
        EXPECT_EQ(shownKinds(html), kinds) << query;
        // Compares two truths, so the notice must appear when no kind matches and must be absent
        // when one does.
        EXPECT_EQ(html.find("Nenhum widget encontrado.") != std::string::npos, kinds.empty())
            << query;
    }
    // The query is written back into the search field, where a raw quote would end the value
    // early.
    EXPECT_NE(galleryHTML(galleryConfigurations, {}, "dark", "\"x").find("value=\"&quot;x\""),
              std::string::npos);
}

TEST(PageHtml, WidgetsAreNamedByTheirKindsNameAndSizeAndToldApart) {
    LinkMap links{.width = 170, .height = 170, .widgetURL = "tavrinel://widget/c", .links = {}};
    // Widgets 1 and 3 share both name and size, so they are numbered in list order; widget 2 is
    // the only small one and gets no number. Widget 4 has no name and falls back to its kind, and
    // having no link map it counts as not drawn yet.
    std::vector<ShownWidget> widgets{{"1", "k.clima", "medium", 0, links, "Clima"},
                                     {"2", "k.clima", "small", 0, links, "Clima"},
                                     {"3", "k.clima", "medium", 0, links, "Clima"},
                                     {"4", "k.sem.nome", "large", 0, std::nullopt, ""}};
    const std::string html = widgetsHTML(widgets);
    for (const char* label :
         {"Clima (médio, 1º)", "Clima (pequeno)", "Clima (médio, 2º)", "k.sem.nome (grande)"}) {
        EXPECT_NE(html.find("aria-label=\"Remover " + std::string(label) + "\""), std::string::npos)
            << label;
    }
    EXPECT_NE(html.find("aria-label=\"Abrir Clima (pequeno)\""), std::string::npos);
    EXPECT_EQ(html.find("tavrinel.slot"), std::string::npos);
    // A widget not drawn yet holds its place at its size.
    EXPECT_NE(html.find("pending\" style=\"width:364px;height:382px\""), std::string::npos);
}

TEST(PageHtml, FindingsAreReadPerSlotFromTheChecksAnswer) {
    // Each finding becomes one line: severity, message, then file and pointer in brackets, with no
    // trailing space when the pointer is empty. Slot 2 keeps its entry with an empty list, while
    // slot 3, which has no kind to be filed under, is left out. So are the finding outside the
    // slots and the one that has nothing but a severity.
    Findings expected{
        {"tavrinel.slot.1",
         {"erro: running falta (widgets/clima.json /running)", "aviso: cor (widgets/c.json)"}},
        {"tavrinel.slot.2", {}}};
    EXPECT_EQ(findingsFromValidation(R"({"format": 1, "findings": [{"message": "global"}],
        "slots": [{"slot": 1, "kind": "tavrinel.slot.1", "findings": [
                     {"severity": "error", "file": "widgets/clima.json", "pointer": "/running",
                      "message": "running falta"},
                     {"severity": "warning", "file": "widgets/c.json", "pointer": "",
                      "message": "cor"},
                     {"severity": "info"}]},
                  {"slot": 2, "kind": "tavrinel.slot.2", "findings": []},
                  {"slot": 3, "findings": []}]})"),
              expected);
    // An answer that cannot be used gives no findings rather than an exception.
    for (const char* nothing : {"", "not json", R"({"slots": 3})", "[]"}) {
        EXPECT_TRUE(findingsFromValidation(nothing).empty()) << nothing;
    }
}

TEST(PageHtml, EachLinkIsAButtonOverItsAreaNamedByItsTitle) {
    LinkMap links{.width = 170, .height = 170, .widgetURL = std::nullopt, .links = {}};
    links.links.push_back({10.5, 20, 30, 40, "tavrinel://widget/m/p", "Pausar"});
    links.links.push_back({50, 20, 30, 40, "tavrinel://widget/m/q", ""});
    // The 7 is the widget's version and ends up in the picture's address as v=7, so a new version
    // has a new address.
    const std::string html = desktopHTML({{"ID", "k", "small", 7, links}}, "system", "");
    EXPECT_NE(html.find("<img src=\"/picture/ID?v=7\" width=\"170.00\" height=\"170.00\""),
              std::string::npos);
    // The button's value is the link's index in the map, and its frame is written with two
    // decimals: 10.5 becomes 10.50px.
    EXPECT_NE(html.find("value=\"0\" title=\"Pausar\" aria-label=\"Pausar\" "
                        "style=\"left:10.50px;top:20.00px;width:30.00px;height:40.00px\""),
              std::string::npos);
    // Untitled, a button is still named, by where it leads.
    EXPECT_NE(html.find("value=\"1\" title=\"tavrinel://widget/m/q\""), std::string::npos);
    // Without the widget's own link no button covers the picture.
    EXPECT_EQ(html.find("value=\"widget\""), std::string::npos);
}

}  // namespace
}  // namespace widgetd::http
