#include "platform/widgetd/LinkMap.h"
#include "platform/widgetd/Placements.h"

#include <gtest/gtest.h>

namespace widgetd {
namespace {

TEST(LinkMap, TheTopmostLinkUnderThePointWins) {
    auto map = parseLinkMap(R"({"size": [100, 50], "widgetURL": "w",
        "links": [{"frame": [0, 0, 60, 50], "url": "outer", "title": 7},
                  {"frame": [10, 10, 20, 20], "url": "inner", "title": "Pausar"}]})");
    ASSERT_TRUE(map);
    // A title is a name for people; one that is no text is left out, not the link.
    EXPECT_EQ(map->links[0].title, "");
    EXPECT_EQ(map->links[1].title, "Pausar");
    struct Case {
        double x, y;
        std::optional<std::string> url;
    };
    for (const auto& [x, y, url] : std::vector<Case>{{15, 15, "inner"},
                                                     {10, 10, "inner"},  // edges belong inside
                                                     {30, 30, "outer"},  // far edge does not
                                                     {5, 5, "outer"},
                                                     {80, 5, "w"},
                                                     {100, 5, std::nullopt},
                                                     {-1, 5, std::nullopt}}) {
        EXPECT_EQ(map->resolve(x, y), url) << x << ", " << y;
    }
    auto withoutWidgetURL = parseLinkMap(R"({"size": [10, 10], "widgetURL": null, "links": []})");
    ASSERT_TRUE(withoutWidgetURL);
    EXPECT_EQ(withoutWidgetURL->resolve(5, 5), std::nullopt);
    for (const char* broken : {R"({"size": [10], "links": []})",
                               R"({"size": [10, 10], "links": [{"frame": [0, 0, 1], "url": "a"}]})",
                               R"({"size": [10, 10], "links": [{"frame": [0, 0, 1, 1]}]})",
                               R"({"size": [10, 10]})", "nonsense"}) {
        EXPECT_FALSE(parseLinkMap(broken)) << broken;
    }
}

TEST(LinkMap, OnlyTheWidgetsOwnDeepLinksMayBeOpened) {
    for (const char* allowed : {"tavrinel://widget", "tavrinel://widget/", "tavrinel://widget/a",
                                "tavrinel://widget/a%20b/x", "TAVRINEL://widget/a"}) {
        EXPECT_TRUE(isWidgetDeepLink(allowed)) << allowed;
    }
    for (const char* refused :
         {"https://widget/a", "file:///etc/passwd", "tavrinel://other/a", "tavrinel://widget:1/a",
          "tavrinel://u@widget/a", "tavrinel://widget/a?x=1", "tavrinel://widget/a#f",
          "tavrinel:widget/a", "-tavrinel://widget/a", " tavrinel://widget/a",
          "tavrinel://widget/a\nb", "tavrinel://widget/a b", "tavrinel://widget/é", ""}) {
        EXPECT_FALSE(isWidgetDeepLink(refused)) << refused;
    }
}

TEST(Placements, OnlyWellFormedDocumentsAreRead) {
    auto placements = parsePlacements(
        R"({"widgets": [{"id": "AB-12", "kind": "k", "family": "small"},
                        {"id": "CD-34", "kind": "k", "family": "large"}]})");
    ASSERT_TRUE(placements);
    EXPECT_EQ(*placements,
              (std::vector<Placement>{{"AB-12", "k", "small"}, {"CD-34", "k", "large"}}));
    for (const char* broken : {
             R"({"widgets": [{"id": "AB", "kind": "k", "family": "huge"}]})",
             R"({"widgets": [{"id": "../x", "kind": "k", "family": "small"}]})",
             R"({"widgets": [{"id": "AB", "kind": "k", "family": "small"},
                             {"id": "AB", "kind": "k", "family": "small"}]})",
             R"({"widgets": [{"id": "AB", "family": "small"}]})",
             R"({"widgets": {}})",
             R"([])",
         }) {
        EXPECT_FALSE(parsePlacements(broken)) << broken;
    }
}

}  // namespace
}  // namespace widgetd
