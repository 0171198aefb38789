#include "platform/widgetd/http/ExtensionFindings.h"
#include "platform/widgetd/http/PageHtml.h"

#include <gtest/gtest.h>

namespace widgetd::http {
namespace {

// Names, descriptions and link titles come from plugins: none may become markup on the page.
TEST(PageHtml, WhatPluginsSayStaysText) {
    const std::string hostile = "\"><script>alert(1)</script><img src=x onerror='y'>";
    LinkMap links{.width = 100, .height = 50, .widgetURL = "tavrinel://widget/a", .links = {}};
    links.links.push_back({10, 10, 20, 20, "tavrinel://widget/a/b", hostile});
    std::vector<ShownWidget> widgets{{hostile, hostile, "small", 3, links}};
    auto configurations = nlohmann::json::array({{{"kind", hostile},
                                                  {"displayName", hostile},
                                                  {"description", hostile},
                                                  {"supportedFamilies", {"systemSmall"}}}});
    for (const std::string& html : {desktopHTML(widgets, "dark", hostile),
                                    galleryHTML(configurations, {{hostile, {hostile}}})}) {
        EXPECT_EQ(html.find("<script>"), std::string::npos);
        EXPECT_EQ(html.find("<img src=x"), std::string::npos);
        EXPECT_EQ(html.find("'y'"), std::string::npos);
        EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
    }
}

TEST(PageHtml, TheGalleryListsTheFindingsOfEachKindBesideIt) {
    auto configurations = nlohmann::json::array(
        {{{"kind", "a"}, {"displayName", "A"}, {"supportedFamilies", {"systemSmall"}}},
         {{"kind", "b"}, {"displayName", "B"}, {"supportedFamilies", nlohmann::json::array()}}});
    const std::string html = galleryHTML(configurations, {{"b", {"sem linha do tempo"}}});
    const auto a = html.find("data-kind=\"a\"");
    const auto b = html.find("data-kind=\"b\"");
    const auto finding = html.find("<li>sem linha do tempo</li>");
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_GT(finding, b);
    EXPECT_EQ(html.find("class=\"findings\""), html.rfind("class=\"findings\""));
    EXPECT_NE(html.find("<img src=\"/snapshot/a/small\""), std::string::npos);
    EXPECT_NE(html.find("Não oferecido em nenhum tamanho."), std::string::npos);
}

TEST(PageHtml, FindingsAreReadPerSlotFromTheChecksAnswer) {
    Findings expected{
        {"tavrinel.slot.1",
         {"error: running falta (widgets/clima.json /running)", "warning: cor (widgets/c.json)"}},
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
    for (const char* nothing : {"", "not json", R"({"slots": 3})", "[]"}) {
        EXPECT_TRUE(findingsFromValidation(nothing).empty()) << nothing;
    }
}

TEST(PageHtml, EachLinkIsAButtonOverItsAreaNamedByItsTitle) {
    LinkMap links{.width = 170, .height = 170, .widgetURL = std::nullopt, .links = {}};
    links.links.push_back({10.5, 20, 30, 40, "tavrinel://widget/m/p", "Pausar"});
    links.links.push_back({50, 20, 30, 40, "tavrinel://widget/m/q", ""});
    const std::string html = desktopHTML({{"ID", "k", "small", 7, links}}, "system", "");
    EXPECT_NE(html.find("<img src=\"/picture/ID?v=7\" width=\"170.00\" height=\"170.00\""),
              std::string::npos);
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
