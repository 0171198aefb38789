/*
 * Feeds literal JSON and URLs to the link map parser, the deep link check and the placements
 * parser, and compares what comes back. The two parsers answer with an empty result for a document
 * they refuse, so the tests assert that there is a value before they look into it. A parsed link
 * map is then asked which URL lies under a point. Placements also go through a file in a temporary
 * folder, saved and loaded again, to show that nothing is lost on the way.
 */
#include "platform/widgetd/LinkMap.h"
#include "platform/widgetd/Placements.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace widgetd {
namespace {

// The two frames overlap, and the later one in the list counts as the topmost: (15, 15) lies in
// both, and "inner" is the answer.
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
    // A frame is x, y, width, height and holds its near edge but not its far one: "inner" covers
    // 10 up to but not including 30, so (30, 30) falls through to "outer". At (80, 5) no link is
    // left, as "outer" ends at 60, and the widget's own URL answers. The size has the same
    // half-open edge: x = 100 is already outside a width of 100, where not even the widget's URL
    // applies.
    for (const auto& [x, y, url] : std::vector<Case>{{15, 15, "inner"},
                                                     {10, 10, "inner"},  // edges belong inside
                                                     {30, 30, "outer"},  // far edge does not
                                                     {5, 5, "outer"},
                                                     {80, 5, "w"},
                                                     {100, 5, std::nullopt},
                                                     {-1, 5, std::nullopt}}) {
        EXPECT_EQ(map->resolve(x, y), url) << x << ", " << y;
    }
    // A null widgetURL is accepted; a point inside the widget but on no link then leads nowhere.
    auto withoutWidgetURL = parseLinkMap(R"({"size": [10, 10], "widgetURL": null, "links": []})");
    ASSERT_TRUE(withoutWidgetURL);
    EXPECT_EQ(withoutWidgetURL->resolve(5, 5), std::nullopt);
    // One malformed link refuses the whole map, unlike a malformed title. The absent widgetURL is
    // not the cause here: LinksMayCarryTheirTitles reads a map without that key.
    for (const char* broken : {R"({"size": [10], "links": []})",
                               R"({"size": [10, 10], "links": [{"frame": [0, 0, 1], "url": "a"}]})",
                               R"({"size": [10, 10], "links": [{"frame": [0, 0, 1, 1]}]})",
                               R"({"size": [10, 10]})", "nonsense"}) {
        EXPECT_FALSE(parseLinkMap(broken)) << broken;
    }
}

TEST(LinkMap, OnlyTheWidgetsOwnDeepLinksMayBeOpened) {
    // The path may be empty, a space may come percent-encoded, and the scheme is compared without
    // regard to case.
    for (const char* allowed : {"tavrinel://widget", "tavrinel://widget/", "tavrinel://widget/a",
                                "tavrinel://widget/a%20b/x", "TAVRINEL://widget/a"}) {
        EXPECT_TRUE(isWidgetDeepLink(allowed)) << allowed;
    }
    // Each entry departs from the accepted form in one respect, such as a port, a user, a query, a
    // fragment, missing slashes, or a raw space, newline or non-ASCII letter in the text.
    for (const char* refused :
         {"https://widget/a", "file:///etc/passwd", "tavrinel://other/a", "tavrinel://widget:1/a",
          "tavrinel://u@widget/a", "tavrinel://widget/a?x=1", "tavrinel://widget/a#f",
          "tavrinel:widget/a", "-tavrinel://widget/a", " tavrinel://widget/a",
          "tavrinel://widget/a\nb", "tavrinel://widget/a b", "tavrinel://widget/é", ""}) {
        EXPECT_FALSE(isWidgetDeepLink(refused)) << refused;
    }
    // Near misses: a scheme or host that extends ours or stops short of it is another one,
    // which a comparison of prefixes would let through to whatever handles it.
    for (const char* nearMiss :
         {"tavrinelx://widget/a", "tavrinel2://widget/a", "tavrinel+https://widget/a",
          "tavrinel-x://widget/a", "tavrinel.x://widget/a", "tavrine://widget/a", "t://widget/a",
          "xtavrinel://widget/a", "tavrinel://widgetx/a", "tavrinel://widget.example/a",
          "tavrinel://widge/a", "tavrinel://widget./a"}) {
        EXPECT_FALSE(isWidgetDeepLink(nearMiss)) << nearMiss;
    }
}

TEST(Placements, OnlyWellFormedDocumentsAreRead) {
    auto placements = parsePlacements(
        R"({"widgets": [{"id": "AB-12", "kind": "k", "family": "small"},
                        {"id": "CD-34", "kind": "k", "family": "large"}]})");
    ASSERT_TRUE(placements);
    EXPECT_EQ(*placements,
              (std::vector<Placement>{{"AB-12", "k", "small"}, {"CD-34", "k", "large"}}));
    // One bad widget refuses the whole list: an unknown family, an id with path characters, an id
    // used twice, or a missing kind. In the duplicate case each entry would be fine alone.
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

TEST(Placements, PositionsAreKeptAndNonsenseOnesOnlyDropped) {
    // Unlike a bad id or family, a bad position costs the widget only its position. A1 shows that
    // 1 is still within range; A2 goes past it, A3 names no monitor, and A4 gives an array where
    // an object is expected.
    auto placements = parsePlacements(
        R"({"widgets": [{"id": "A1", "kind": "k", "family": "small",
                         "position": {"monitor": "HDMI-1", "x": 0.25, "y": 1}},
                        {"id": "A2", "kind": "k", "family": "small",
                         "position": {"monitor": "HDMI-1", "x": 1.5, "y": 0}},
                        {"id": "A3", "kind": "k", "family": "small",
                         "position": {"monitor": "", "x": 0, "y": 0}},
                        {"id": "A4", "kind": "k", "family": "small", "position": [0, 0]}]})");
    ASSERT_TRUE(placements);
    ASSERT_EQ(placements->size(), 4u);
    EXPECT_EQ((*placements)[0].position, (DesktopPosition{"HDMI-1", 0.25, 1}));
    for (std::size_t index = 1; index < 4; ++index) {
        EXPECT_EQ((*placements)[index].position, std::nullopt) << index;
    }

    const testsupport::TemporaryFolder folder("placements");
    PlacementsFile file(folder.path() / "widgets.json");
    // One widget with a position and one without, so that the absence of a position has to survive
    // the file too.
    std::vector<Placement> saved{{"B1", "k", "medium", DesktopPosition{"DP-2", 0.5, 0.125}},
                                 {"B2", "k", "small", std::nullopt}};
    ASSERT_TRUE(file.save(saved));
    // A notice during this load fails the test, since a file just saved must be readable without
    // complaint.
    EXPECT_EQ(file.load([](const std::string& notice) { ADD_FAILURE() << notice; }), saved);
}

TEST(LinkMap, LinksMayCarryTheirTitles) {
    auto map = parseLinkMap(R"({"size": [10, 10], "links": [
        {"frame": [0, 0, 5, 5], "url": "a", "title": "Abrir"},
        {"frame": [5, 5, 5, 5], "url": "b", "title": 3}]})");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->links[0].title, "Abrir");
    EXPECT_EQ(map->links[1].title, "");
}

}  // namespace
}  // namespace widgetd
