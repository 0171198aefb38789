// The small, medium, large and media layouts, checked on the laid-out tree: which blocks appear,
// in which order, how many rows and buttons, their colours and fixed frames, and where clicks go.
// Texts are measured with a fixed advance, so nothing here depends on font metrics.

#include "tests/support/FixedAdvanceTextMeasurer.h"
#include "tests/support/TemporaryAppGroup.h"
#include "tests/views/WidgetTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace widgettree;
using tavrinel::Action;
using tavrinel::Row;
using tavrinel::WidgetContent;
using ui::Appearance;
using widgetkit::WidgetFamily;

constexpr WidgetFamily small = WidgetFamily::systemSmall;
constexpr WidgetFamily medium = WidgetFamily::systemMedium;
constexpr WidgetFamily large = WidgetFamily::systemLarge;

// The header of a plugin without icon: the puzzle piece and the upper-cased name.
const std::vector<std::string> header = {"🧩", "DEMO"};

// Joins lists of expected texts in reading order, `a` being a copy that grows and is returned.
// Argument lookup on standard types does not reach this namespace, so the operator is found only
// from code inside it. The right-hand side needs its type spelled out, since C++ takes no bare
// braced list after `+`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The title is derived from the id, so "a2" gets "Ta2", and a label found in the tree tells which
// action it belongs to.
Action action(const std::string& id, std::optional<std::string> symbol) {
    return {.id = id, .title = "T" + id, .symbol = std::move(symbol)};
}

// Ids follow the position in the list, from 1, whatever the symbol. With {"play.fill", "",
// nullopt} the actions are a1, a2 and a3, so an expected link "a3" means the third action given.
// An absent symbol and an empty one are passed on as they are, because the layouts are tested with
// both.
std::vector<Action> actions(const std::vector<std::optional<std::string>>& symbols) {
    std::vector<Action> list;
    for (const auto& symbol : symbols) {
        list.push_back(action("a" + std::to_string(list.size() + 1), symbol));
    }
    return list;
}

// Counts from 1, so `rows(2)` gives row1/d1 and row2/d2. Text and detail are distinct strings,
// which shows whether both halves of a row were drawn and where a cap on the rows falls.
std::vector<Row> rows(int count) {
    std::vector<Row> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back({.text = "row" + std::to_string(i), .detail = "d" + std::to_string(i)});
    }
    return list;
}

std::vector<std::string> actionURLs(const std::vector<std::string>& ids) {
    std::vector<std::string> urls;
    for (const auto& id : ids) {
        urls.push_back(actionURL(id));
    }
    return urls;
}

// What a layout shows, read off the tree.
struct Shown {
    // What a case leaves out stays empty, zero or false, and is still compared. Omitting `links`
    // therefore demands that no link is drawn; it does not skip the check.
    std::vector<std::string> texts;
    std::vector<std::string> symbols;
    std::vector<std::string> links;  // action ids, in order
    int pictures = 0;
    bool progress = false;
};

// One row of a table run by `expectShows`: `content` is drawn in `family` and the outcome compared
// with `expected`. The name goes into the trace, so it should be unique within its table.
struct Case {
    std::string name;
    WidgetFamily family;
    WidgetContent content;
    Shown expected;
};

class LayoutsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Googletest builds a new fixture for each test, so the picture is written anew each time.
        // It is the only image put in the group's folder, which is what makes "missing.jpg" an
        // image that cannot be read: a file of that name must not be added here.
        group_.write("widgets/hopper.jpg",
                     testsupport::readFile(std::filesystem::path(TAVRINEL_TESTDATA_DIR) /
                                           "image-edge-cases/pillow/hopper.jpg"));
    }

    // Draws `content` as the running plugin "demo", measured with the fixture's fixed advance.
    // `accent` is the plugin's own colour; a colour set in `content.accent` is a separate field
    // and travels with the content.
    WidgetTree draw(const WidgetContent& content, WidgetFamily family,
                    Appearance appearance = Appearance::light,
                    std::optional<std::string> accent = std::nullopt) const {
        return layOut(liveEntry(content, std::move(accent)), family, measurer_, appearance);
    }

    // Compares five things for each case: texts, symbols, links, number of bitmaps and presence of
    // a progress bar. The lists must match in order as well as in content, so a block that moves
    // fails just like one that goes missing. The checks are EXPECTs, so one run reports the
    // failures of all cases.
    void expectShows(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Kept by value, because the widget returned by `draw` is a temporary that is gone at
            // the end of this statement.
            Json tree = draw(c.content, c.family).root();
            EXPECT_EQ(texts(tree), c.expected.texts);
            EXPECT_EQ(symbols(tree), c.expected.symbols);
            EXPECT_EQ(linkURLs(tree), actionURLs(c.expected.links));
            // Counts bitmap nodes, not image names: a case naming "missing.jpg" expects 0 here
            // although its content has an image.
            EXPECT_EQ(bitmaps(tree).size(), std::size_t(c.expected.pictures));
            EXPECT_EQ(hasProgressBar(tree), c.expected.progress);
        }
    }

    testsupport::TemporaryAppGroup group_;
    testsupport::FixedAdvanceTextMeasurer measurer_;
};

// --- Small ---------------------------------------------------------------------------------------

TEST_F(LayoutsTest, SmallShowsHeaderArtworkTitlesProgressAndIconButtons) {
    // Expected texts start with the header, then title and subtitle, then the labels of buttons
    // that have no symbol to show. In the four-action case the cap is seen twice: "plus" is absent
    // from the symbols and a4 from the links. Had the rows been drawn, their "row1" and "d1" would
    // turn up in the texts.
    expectShows({
        {"title only", small, {.title = "T"}, {.texts = header + std::vector<std::string>{"T"}}},
        {"rows are not shown",
         small,
         {.title = "T", .subtitle = "S", .lines = rows(2)},
         {.texts = header + std::vector<std::string>{"T", "S"}}},
        {"readable image",
         small,
         {.title = "T", .image = "hopper.jpg"},
         {.texts = header + std::vector<std::string>{"T"}, .pictures = 1}},
        {"image that cannot be read",
         small,
         {.title = "T", .image = "missing.jpg"},
         {.texts = header + std::vector<std::string>{"T"}}},
        {"progress",
         small,
         {.title = "T", .progress = 0.5},
         {.texts = header + std::vector<std::string>{"T"}, .progress = true}},
        // Icons alone; a button without a symbol, or with an empty one, shows its title.
        {"four actions give three buttons",
         small,
         {.title = "T", .actions = actions({"play.fill", "", std::nullopt, "plus"})},
         {.texts = header + std::vector<std::string>{"T", "Ta2", "Ta3"},
          .symbols = {"play.fill"},
          .links = {"a1", "a2", "a3"}}},
        {"empty action list",
         small,
         {.title = "T", .actions = std::vector<Action>{}},
         {.texts = header + std::vector<std::string>{"T"}}},
    });
}

// --- Medium --------------------------------------------------------------------------------------

TEST_F(LayoutsTest, MediumTradesRowsAndButtonTitlesForANamedImage) {
    // Shared by the cases with and without an image, so that the difference in their expected
    // texts comes from the image field alone.
    const auto twoActions = actions({"arrow.clockwise", "calendar"});
    const std::vector<std::string> titles = {"T", "S"};
    // Present in the "no image" case only. Beside a named image the same two buttons keep their
    // symbols and links but lose these titles.
    const std::vector<std::string> labelled = {"Ta1", "Ta2"};
    // The content has three rows and this size shows two of them, each as its text followed by its
    // detail. A row whose detail is empty adds one string, not two, as the "r" case below checks.
    const std::vector<std::string> twoRows = {"row1", "d1", "row2", "d2"};
    // The artwork is placed when `image` is present, whether or not it loads; rows and titles go.
    expectShows({
        {"readable image",
         medium,
         {.title = "T",
          .subtitle = "S",
          .lines = rows(3),
          .image = "hopper.jpg",
          .actions = twoActions},
         {.texts = header + titles,
          .symbols = {"arrow.clockwise", "calendar"},
          .links = {"a1", "a2"},
          .pictures = 1}},
        {"no image",
         medium,
         {.title = "T", .subtitle = "S", .lines = rows(3), .actions = twoActions},
         {.texts = header + titles + twoRows + labelled,
          .symbols = {"arrow.clockwise", "calendar"},
          .links = {"a1", "a2"}}},
        {"image that cannot be read",
         medium,
         {.title = "T",
          .subtitle = "S",
          .lines = rows(3),
          .image = "missing.jpg",
          .actions = twoActions},
         {.texts = header + titles,
          .symbols = {"arrow.clockwise", "calendar"},
          .links = {"a1", "a2"}}},
        {"empty image name",
         medium,
         {.title = "T", .subtitle = "S", .lines = rows(3), .image = "", .actions = twoActions},
         {.texts = header + titles,
          .symbols = {"arrow.clockwise", "calendar"},
          .links = {"a1", "a2"}}},
        {"one row",
         medium,
         {.title = "T", .lines = rows(1)},
         {.texts = header + std::vector<std::string>{"T", "row1", "d1"}}},
        {"row with an empty detail",
         medium,
         {.title = "T", .lines = std::vector<Row>{{.text = "r", .detail = ""}}},
         {.texts = header + std::vector<std::string>{"T", "r"}}},
        {"no actions, progress last",
         medium,
         {.title = "T", .progress = 0.3, .actions = std::vector<Action>{}},
         {.texts = header + std::vector<std::string>{"T"}, .progress = true}},
        {"six actions give four buttons",
         medium,
         {.title = "T", .actions = actions({"a", "b", std::nullopt, "d", "e", "f"})},
         {.texts = header + std::vector<std::string>{"T", "Ta1", "Ta2", "Ta3", "Ta4"},
          .symbols = {"a", "b", "d"},
          .links = {"a1", "a2", "a3", "a4"}}},
    });
}

// --- Large ---------------------------------------------------------------------------------------

TEST_F(LayoutsTest, LargeAlwaysShowsRowsAndButtonTitles) {
    // Six rows go in and four come out, so row5 and row6 must not appear. The same list serves the
    // case with an image, because this size keeps its rows beside artwork where the medium one
    // drops them.
    const std::vector<std::string> fourRows = {"row1", "d1", "row2", "d2",
                                               "row3", "d3", "row4", "d4"};
    // The content with only a subtitle expects "S" straight after the header: an absent title
    // leaves no empty text behind in a card, unlike in the media layout. The progress of 1.7 lies
    // outside 0 to 1 and must still give a bar; its filled length is not checked here.
    expectShows({
        {"six rows give four",
         large,
         {.title = "T", .lines = rows(6)},
         {.texts = header + std::vector<std::string>{"T"} + fourRows}},
        {"image with rows",
         large,
         {.title = "T", .lines = rows(6), .image = "hopper.jpg", .progress = 1.7},
         {.texts = header + std::vector<std::string>{"T"} + fourRows,
          .pictures = 1,
          .progress = true}},
        {"image that cannot be read",
         large,
         {.title = "T", .image = "missing.jpg"},
         {.texts = header + std::vector<std::string>{"T"}}},
        {"six actions give four labelled buttons",
         large,
         {.subtitle = "S", .actions = actions({"a", "b", "c", "d", "e", "f"})},
         {.texts = header + std::vector<std::string>{"S", "Ta1", "Ta2", "Ta3", "Ta4"},
          .symbols = {"a", "b", "c", "d"},
          .links = {"a1", "a2", "a3", "a4"}}},
        {"labels even beside an image",
         large,
         {.title = "T", .image = "hopper.jpg", .actions = actions({"a"})},
         {.texts = header + std::vector<std::string>{"T", "Ta1"},
          .symbols = {"a"},
          .links = {"a1"},
          .pictures = 1}},
        {"empty action list",
         large,
         {.title = "T", .actions = std::vector<Action>{}},
         {.texts = header + std::vector<std::string>{"T"}}},
    });
}

// The artwork squares and what stands beside them; frames of fixed-size views only.
TEST_F(LayoutsTest, ArtworkSquareAndWhatStandsBesideIt) {
    // `image` and `side` vary separately: "missing.jpg" is an image that is named but has no side,
    // since nothing is drawn for it.
    struct Placement {
        std::string name;
        WidgetFamily family;
        std::optional<std::string> image;
        std::optional<double> side;  // the artwork's side, absent when none is drawn
        double iconX;                // the header's icon box
        double titleX;
    };
    // The title positions follow from the squares. Medium: 12 of margin + 118 of artwork + 12 of
    // gap = 142, and the header moves along with the titles. Large: 12 + 110 + 12 = 134, while the
    // header stays at 12 because it stands above the artwork. Without a drawn picture everything
    // falls back to 12.
    const std::vector<Placement> placements = {
        {"small", small, "hopper.jpg", 40, 12, 12},
        {"medium, column beside the artwork", medium, "hopper.jpg", 118, 142, 142},
        {"medium without image", medium, std::nullopt, std::nullopt, 12, 12},
        {"medium, unreadable image leaves no gap", medium, "missing.jpg", std::nullopt, 12, 12},
        {"large, titles beside the artwork", large, "hopper.jpg", 110, 12, 134},
        {"large without image", large, std::nullopt, std::nullopt, 12, 12},
    };
    for (const auto& p : placements) {
        SCOPED_TRACE(p.name);
        Json tree = draw({.title = "T", .subtitle = "S", .image = p.image}, p.family).root();
        // The header's icon box: a 20-point tile behind the icon.
        auto icon = findAll(tree, [](const Json& n) {
            // `value` supplies a default for keys that some nodes lack, such as "role". The `[]`
            // operator on a constant object requires the key to exist, so it is used for "type"
            // and "frame", which the helpers read from any node. Entries 2 and 3 of a frame are
            // its width and height.
            return n["type"] == "RoundedRectangle" && n.value("role", "") == "background" &&
                   n["frame"][2] == 20 && n["frame"][3] == 20;
        });
        auto title = findAll(tree, [](const Json& n) { return n.value("text", "") == "T"; });
        // The elements are indexed just below, so the counts have to be asserted first. A failed
        // ASSERT leaves the whole test, and the placements after it are then not tried.
        ASSERT_EQ(icon.size(), 1u);
        ASSERT_EQ(title.size(), 1u);
        EXPECT_EQ(frameOf(icon[0]).x, p.iconX);
        EXPECT_EQ(frameOf(title[0]).x, p.titleX);

        auto clips = findAll(tree, [](const Json& n) {
            // Looking for a bitmap inside the clipped node tells the artwork's clip from any other
            // rounded clip in the card.
            return n.value("modifier", "") == "clipShape" && !bitmaps(n).empty();
        });
        // With no artwork expected there must be no such clip at all, not even an empty square,
        // and the geometry checks below have nothing to look at.
        if (!p.side) {
            EXPECT_TRUE(clips.empty());
            continue;
        }
        ASSERT_EQ(clips.size(), 1u);
        ui::Rect square = frameOf(clips[0]);
        EXPECT_EQ(square.x, 12);
        EXPECT_EQ(square.width, *p.side);
        EXPECT_EQ(square.height, *p.side);
        EXPECT_EQ(clips[0]["cornerRadius"], 6);
        // The stored picture keeps its own 128 x 128 pixels; the 40, 118 or 110 points of the
        // square come from layout and not from a resized bitmap.
        EXPECT_EQ(bitmaps(clips[0])[0]["imageSize"], Json::array({128, 128}));
        if (p.family == medium) {
            EXPECT_EQ(square.y, 16);  // below the stripe and the margin
        } else if (p.family == large) {
            EXPECT_EQ(square.y, frameOf(title[0]).y);  // the row is aligned on its top
        } else {
            // In the small card the artwork row sits right above the titles.
            EXPECT_LT(square.y + square.height, frameOf(title[0]).y);
        }
    }
}

// Free space sits between the top blocks and the bottom ones: the last view of every layout
// ends on the card's bottom margin.
TEST_F(LayoutsTest, BottomBlocksSitOnTheBottomMargin) {
    const WidgetContent full = {
        .title = "T", .lines = rows(1), .progress = 0.4, .actions = actions({"a", "b"})};
    for (WidgetFamily family : {small, medium, large}) {
        SCOPED_TRACE(widgetkit::name(family));
        WidgetTree widget = draw(full, family);
        // Links come in painting order, so the last one is the last button of the bottom row.
        auto links = ofType(widget.root(), "Link");
        ASSERT_FALSE(links.empty());
        ui::Rect button = frameOf(links.back());
        // In the medium card, 170 points high, the button ends at 158 and starts at 132. The
        // progress bar must then end at 126 and, being 3 high, start at 123.
        EXPECT_EQ(button.y + button.height, widget.canvas.height - 12);
        EXPECT_EQ(button.height, 26);
        auto bar = ofType(widget.root(), "GeometryReader");
        // The bar is recognised as the tree's geometry reader, so a second reader anywhere in a
        // card would break this count and `hasProgressBar` too.
        ASSERT_EQ(bar.size(), 1u);
        ui::Rect progress = frameOf(bar[0]);
        EXPECT_EQ(progress.height, 3);
        if (family == large) {
            // Beside the artwork, under the titles, and above the rows.
            auto row =
                findAll(widget.root(), [](const Json& n) { return n.value("text", "") == "row1"; });
            ASSERT_EQ(row.size(), 1u);
            EXPECT_LT(progress.y + progress.height, frameOf(row[0]).y);
        } else {
            EXPECT_EQ(progress.y + progress.height + 6, button.y);
        }
    }
}

// A card too full for its height (texts three and a half times their size tall): the space
// between the top blocks and the buttons shrinks to nothing, so the last row and the buttons
// stand only the stack's spacing apart on either side of it.
TEST_F(LayoutsTest, LargeFreeSpaceShrinksToNothingWhenTheCardIsFull) {
    testsupport::FixedAdvanceTextMeasurer tall;
    // A multiple of the font size, so a 10-point text becomes 35 points high. The measurer is
    // local, so the other tests keep the normal line height.
    tall.lineHeight = 3.5;
    const WidgetContent full = {.title = "T",
                                .subtitle = "S",
                                .lines = rows(4),
                                .progress = 0.4,
                                .actions = actions({"a", "b"})};
    // Calls `layOut` directly because `draw` measures with the fixture's own measurer.
    WidgetTree widget = layOut(liveEntry(full), large, tall);
    auto row = findAll(widget.root(), [](const Json& n) { return n.value("text", "") == "row4"; });
    auto links = ofType(widget.root(), "Link");
    ASSERT_EQ(row.size(), 1u);
    ASSERT_FALSE(links.empty());
    ui::Rect last = frameOf(row[0]);
    // The free space is still a child of the stack when its height is zero, so the stack's
    // 10-point spacing counts once above it and once below: 10 + 0 + 10.
    EXPECT_EQ(frameOf(links[0]).y, last.y + last.height + 2 * 10);
}

// --- Media ---------------------------------------------------------------------------------------

WidgetContent mediaContent(std::optional<std::vector<Action>> actionList,
                           std::optional<std::string> title = "T",
                           std::optional<std::string> subtitle = "S") {
    // The style "media" selects the layout. An action list that is absent and one that is empty
    // are different inputs, and the tests pass both.
    return {.title = std::move(title),
            .subtitle = std::move(subtitle),
            .actions = std::move(actionList),
            .style = "media"};
}

// In the small size the filter runs before the cap of four. In the "small filter" case a6 and a7
// are kept although they stand beyond the fourth place, which could not happen if the list were
// cut first. "display" passes because it contains "play", "goforward" fails because it does not
// begin with "forward", and "Play.fill" fails on its capital.
TEST_F(LayoutsTest, MediaFiltersControlsInTheSmallSize) {
    const auto transport = actions({"backward.fill", "play.fill", "forward.fill", "star.fill"});
    const auto six = actions({"a", "b", "c", "d", "e", "f"});
    // All six symbols pass the small size's filter, so the drop from six to four in that case is
    // the work of the cap alone.
    const auto sixTransport =
        actions({"play.fill", "pause", "forward", "forward.end", "playpause.fill", "pause.circle"});
    // Media texts carry no header, so lists here start with the title or the badge. The small size
    // shows neither title nor subtitle, which is why its cases leave `texts` empty.
    const std::vector<std::string> titles = {"T", "S"};
    std::vector<Case> cases = {
        {"small keeps play and forward",
         small,
         mediaContent(transport),
         {.symbols = {"play.fill", "forward.fill"}, .links = {"a2", "a3"}}},
        {"medium keeps all, titles at the left",
         medium,
         mediaContent(transport),
         {.texts = titles,
          .symbols = {"backward.fill", "play.fill", "forward.fill", "star.fill"},
          .links = {"a1", "a2", "a3", "a4"}}},
        {"large keeps all",
         large,
         mediaContent(transport),
         {.texts = titles,
          .symbols = {"backward.fill", "play.fill", "forward.fill", "star.fill"},
          .links = {"a1", "a2", "a3", "a4"}}},
        {"six actions give four controls",
         medium,
         mediaContent(six),
         {.texts = titles, .symbols = {"a", "b", "c", "d"}, .links = {"a1", "a2", "a3", "a4"}}},
        {"six transport actions give four in small",
         small,
         mediaContent(sixTransport),
         {.symbols = {"play.fill", "pause", "forward", "forward.end"},
          .links = {"a1", "a2", "a3", "a4"}}},
        {"missing or empty symbol is a circle",
         medium,
         mediaContent(actions({std::nullopt, ""})),
         {.texts = titles, .symbols = {"circle", "circle"}, .links = {"a1", "a2"}}},
        // "Contains" for play and pause, "begins with" for forward; letter case counts.
        {"small filter",
         small,
         mediaContent(actions(
             {std::nullopt, "", "display", "goforward", "Play.fill", "arrow.pause", "forward"})),
         {.symbols = {"display", "arrow.pause", "forward"}, .links = {"a3", "a6", "a7"}}},
        {"no actions", medium, mediaContent(std::nullopt), {.texts = titles}},
        {"no controls left in small", small, mediaContent(actions({"star.fill"})), {}},
        {"absent title still has its line",
         medium,
         mediaContent(std::vector<Action>{}, std::nullopt, "S"),
         {.texts = {"", "S"}}},
        {"empty subtitle has none", medium, mediaContent(std::nullopt, "T", ""), {.texts = {"T"}}},
    };
    WidgetContent withBadge = mediaContent(std::nullopt);
    withBadge.badge = "AO VIVO";
    withBadge.image = "missing.jpg";
    // The badge is expected before the titles because texts are listed in painting order. It must
    // appear even though its picture cannot be read.
    cases.push_back({"badge over a picture that cannot be read",
                     large,
                     withBadge,
                     {.texts = {"AO VIVO", "T", "S"}}});
    WidgetContent emptyBadge = mediaContent(std::nullopt);
    // An empty badge must draw nothing. If it were drawn as an empty text, "" would head the list,
    // as it does for an absent title.
    emptyBadge.badge = "";
    emptyBadge.image = "hopper.jpg";
    cases.push_back(
        {"empty badge, readable picture", large, emptyBadge, {.texts = titles, .pictures = 1}});
    expectShows(cases);
}

// Each symbol is drawn as the single control of a medium widget. The small size would not do,
// since its filter drops stars, "backward.fill" and controls without a symbol.
TEST_F(LayoutsTest, MediaControlRoles) {
    struct Role {
        std::optional<std::string> symbol;
        std::string drawn;
        double side;
        double fontSize;
        std::string light;  // symbol colour, light and dark
        std::string dark;
        bool filled;  // a cobalt square behind, else a clear one
    };
    // The two pairs swap roles: a filled control has a glaze symbol on a cobalt square, an
    // unfilled one a cobalt symbol on a clear square. The dark values are separate colours and
    // must not be taken for the light ones reversed.
    const std::string cobaltLight = "#2747C8", cobaltDark = "#8DA4FF";
    const std::string glazeLight = "#FAFBFE", glazeDark = "#171D3A";
    // "display" is here because it contains "play": that is enough for the small size's filter but
    // must not earn it the larger filled square. "star.fill" has one colour for both appearances,
    // while the outlined "star" is coloured like any ordinary control.
    const std::vector<Role> roles = {
        {"play.fill", "play.fill", 32, 13, glazeLight, glazeDark, true},
        {"pause.fill", "pause.fill", 32, 13, glazeLight, glazeDark, true},
        {"playpause.fill", "playpause.fill", 32, 13, glazeLight, glazeDark, true},
        {"pause.circle", "pause.circle", 32, 13, glazeLight, glazeDark, true},
        {"star.fill", "star.fill", 28, 12, "#C98A00", "#C98A00", false},
        {"star", "star", 28, 12, cobaltLight, cobaltDark, false},
        {"backward.fill", "backward.fill", 28, 12, cobaltLight, cobaltDark, false},
        {"display", "display", 28, 12, cobaltLight, cobaltDark, false},
        {std::nullopt, "circle", 28, 12, cobaltLight, cobaltDark, false},
        {"", "circle", 28, 12, cobaltLight, cobaltDark, false},
    };
    for (const Role& role : roles) {
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            const bool dark = appearance == Appearance::dark;
            SCOPED_TRACE(role.drawn + (dark ? " dark" : " light"));
            // A plugin accent that must not reach the controls.
            Json tree = draw(mediaContent(std::vector<Action>{action("x", role.symbol)}), medium,
                             appearance, "#FF0000")
                            .root();
            auto links = ofType(tree, "Link");
            ASSERT_EQ(links.size(), 1u);
            const Json& link = links[0];
            EXPECT_EQ(frameOf(link).width, role.side);
            EXPECT_EQ(frameOf(link).height, role.side);

            auto icons = findAll(link, [](const Json& n) { return n.contains("systemName"); });
            ASSERT_EQ(icons.size(), 1u);
            EXPECT_EQ(icons[0]["systemName"], role.drawn);
            EXPECT_EQ(icons[0]["color"], dark ? role.dark : role.light);
            EXPECT_EQ(icons[0]["font"]["size"], role.fontSize);
            EXPECT_EQ(icons[0]["font"]["weight"], "semibold");

            // An unfilled control still has its square, at opacity 0, so one is expected for each
            // role and its frame is checked in both cases. The fill is compared only where it can
            // be seen.
            auto squares = ofType(link, "RoundedRectangle");
            ASSERT_EQ(squares.size(), 1u);
            EXPECT_EQ(squares[0]["cornerRadius"], 4);
            EXPECT_EQ(frameOf(squares[0]).width, role.side);
            if (role.filled) {
                EXPECT_EQ(squares[0]["fill"], dark ? cobaltDark : cobaltLight);
                EXPECT_EQ(squares[0]["opacity"], 1);
            } else {
                EXPECT_EQ(squares[0]["opacity"], 0);
            }
        }
    }
}

// The bar's height, its rule, and where its controls stand; the picture takes the rest.
TEST_F(LayoutsTest, MediaBarAndPictureArea) {
    // All four survive in the medium and large sizes. The small size keeps the second and third,
    // which is why two links are expected there.
    const auto transport = actions({"backward.fill", "play.fill", "forward.fill", "star.fill"});
    for (auto [family, barHeight] :
         {std::pair{small, 44.0}, std::pair{medium, 50.0}, std::pair{large, 50.0}}) {
        for (bool withControls : {true, false}) {
            SCOPED_TRACE(std::string(widgetkit::name(family)) +
                         (withControls ? "" : " without controls"));
            WidgetTree widget =
                draw(mediaContent(withControls ? transport : std::vector<Action>{}), family);
            const double width = widget.canvas.width, height = widget.canvas.height;
            // In the medium size 170 - 50 = 120, so the picture takes y from 0 to 120 and the bar
            // the rest. The two must meet exactly, with no gap or overlap.
            const double barTop = height - barHeight;

            auto clipped = findAll(
                widget.root(), [](const Json& n) { return n.value("modifier", "") == "clipped"; });
            ASSERT_EQ(clipped.size(), 1u);
            EXPECT_EQ(frameOf(clipped[0]), (ui::Rect{0, 0, width, barTop}));
            auto black = findAll(clipped[0], [](const Json& n) {
                // The type is tested first, so that "fill" is read only from nodes that are plain
                // colours; `[]` must not meet a node without the key. The content names no image,
                // so this black ground is what fills the picture area.
                return n["type"] == "Color" && n["fill"] == "#000000" && n["opacity"] == 1;
            });
            ASSERT_EQ(black.size(), 1u);
            EXPECT_EQ(frameOf(black[0]), (ui::Rect{0, 0, width, barTop}));

            // The rule along the bar's top edge, in cobalt over the glaze bar.
            auto overlays = findAll(widget.root(), [](const Json& n) {
                // Types are compared whole, so the rounded squares behind the controls do not
                // count as a "Rectangle" and cannot be mistaken for the rule.
                return n.value("role", "") == "overlay" && !ofType(n, "Rectangle").empty();
            });
            ASSERT_EQ(overlays.size(), 1u);
            auto rule = ofType(overlays[0], "Rectangle");
            ASSERT_EQ(rule.size(), 1u);
            EXPECT_EQ(rule[0]["fill"], "#2747C8");
            auto bar = findAll(widget.root(), [&](const Json& n) {
                return n["type"] == "Color" && n["fill"] == "#FAFBFE";
            });
            ASSERT_EQ(bar.size(), 1u);
            // Full width even when no control is left in the small size.
            EXPECT_EQ(frameOf(bar[0]), (ui::Rect{0, barTop, width, barHeight}));
            // The rule lies inside the bar, over its first 2 points, and so takes no height from
            // the picture.
            EXPECT_EQ(frameOf(rule[0]), (ui::Rect{0, barTop, width, 2}));

            auto links = ofType(widget.root(), "Link");
            if (!withControls) {
                EXPECT_TRUE(links.empty());
                continue;
            }
            ASSERT_FALSE(links.empty());
            for (const Json& link : links) {
                ui::Rect f = frameOf(link);
                // Controls of different size share one centre line. In the small bar, 44 high, a
                // 32-point control runs from 6 to 38 and a 28-point one from 8 to 36, both centred
                // on 22.
                EXPECT_EQ(f.y + f.height / 2, barTop + barHeight / 2);
            }
            if (family == small) {
                // Play (32) and forward (28), each followed by an equal share of the free width,
                // from the leading padding on.
                ASSERT_EQ(links.size(), 2u);
                EXPECT_EQ(frameOf(links[0]).x, 10);
                // Play ends at 10 + 32 = 42, which leaves 47 points before forward.
                EXPECT_EQ(frameOf(links[1]).x, 89);
            } else {
                ui::Rect last = frameOf(links.back());
                // The controls are packed against the trailing padding. With a width of 364 the
                // star spans 326 to 354, and going left with gaps of 4, forward starts at 294,
                // play at 258 and backward at 226.
                EXPECT_EQ(last.x + last.width, width - 10);
                for (std::size_t i = 1; i < links.size(); ++i) {
                    ui::Rect previous = frameOf(links[i - 1]);
                    EXPECT_EQ(frameOf(links[i]).x, previous.x + previous.width + 4);
                }
            }
        }
    }
}

TEST_F(LayoutsTest, MediaBadgeSitsEightPointsIn) {
    // A readable picture, none, and one that cannot be read: the badge must have the same place
    // and look in all three.
    const std::vector<std::optional<std::string>> images = {"hopper.jpg", std::nullopt,
                                                            "missing.jpg"};
    for (const auto& image : images) {
        SCOPED_TRACE(image.value_or("no image"));
        WidgetContent content = mediaContent(std::nullopt);
        content.badge = "AO VIVO";
        content.image = image;
        Json tree = draw(content, medium).root();
        auto text = findAll(tree, [](const Json& n) { return n.value("text", "") == "AO VIVO"; });
        ASSERT_EQ(text.size(), 1u);
        EXPECT_EQ(text[0]["color"], "#FFFFFF");
        EXPECT_EQ(text[0]["font"]["size"], 9);
        EXPECT_EQ(text[0]["font"]["weight"], "bold");
        auto patch = findAll(tree, [](const Json& n) {
            // Asking for a rounded background rectangle keeps out the black ground of the picture
            // area, which has the same fill but is a plain colour node.
            return n["type"] == "RoundedRectangle" && n.value("role", "") == "background" &&
                   n["fill"] == "#000000";
        });
        ASSERT_EQ(patch.size(), 1u);
        EXPECT_EQ(patch[0]["opacity"], 0.6);
        EXPECT_EQ(patch[0]["cornerRadius"], 3);
        ui::Rect f = frameOf(patch[0]);
        EXPECT_EQ(f.x, 8);
        EXPECT_EQ(f.y, 8);
        ui::Rect t = frameOf(text[0]);
        EXPECT_EQ(t.x, 13);
        EXPECT_EQ(t.y, 10);
        // The patch is the text plus 5 points at each side and 2 above and below. That puts the
        // text at 8 + 5 = 13 and 8 + 2 = 10, and makes the patch 10 wider and 4 higher than the
        // text.
        EXPECT_EQ(f.width, t.width + 10);
        EXPECT_EQ(f.height, t.height + 4);
    }
}

TEST_F(LayoutsTest, MediaPictureFillsTheAreaFromTheLargeThumbnail) {
    // The 128-pixel picture is covered into the 364 x 120 area: scaled to 364 x 364, centred.
    WidgetContent content = mediaContent(std::nullopt);
    content.image = "hopper.jpg";
    Json tree = draw(content, medium).root();
    auto pictures = bitmaps(tree);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]["imageSize"], Json::array({128, 128}));
    // The longer side of the area decides the scale: 364 / 128, about 2.84, makes the square
    // picture 364 high as well. Centred on y = 60 it runs from -122 to 242. The frame is reported
    // uncut, although only the part from 0 to 120 lies in the picture area.
    EXPECT_EQ(frameOf(pictures[0]), (ui::Rect{0, 60 - 182, 364, 364}));
}

// The media layout draws in the fixed palette: the plugin's accent appears nowhere, while the
// same content as a card has its stripe.
TEST_F(LayoutsTest, MediaHasNoAccentStripe) {
    WidgetContent content = mediaContent(actions({"play.fill", "star"}));
    content.badge = "AO VIVO";
    // This is the content's own accent; `MediaControlRoles` tries the plugin's accent instead.
    // Between them both sources of colour are kept out of the media layout.
    content.accent = "#FF0000";
    for (WidgetFamily family : {small, medium, large}) {
        SCOPED_TRACE(widgetkit::name(family));
        auto usesAccent = [](const Json& n) {
            // Shapes name their colour "fill" while texts and symbols use "color", so both keys
            // are looked up, with an empty default for nodes that have neither.
            return n.value("fill", "") == "#FF0000" || n.value("color", "") == "#FF0000";
        };
        Json media = draw(content, family).root();
        EXPECT_TRUE(findAll(media, usesAccent).empty());

        WidgetContent card = content;
        // A style other than "media" draws as a card. The stripe found there proves that the
        // accent does reach the drawing, so its absence above is the media layout's doing.
        card.style = "player";
        Json cardTree = draw(card, family).root();
        auto stripe = findAll(
            cardTree, [&](const Json& n) { return n["type"] == "Rectangle" && usesAccent(n); });
        ASSERT_FALSE(stripe.empty());
        // The first accented rectangle in painting order must be the stripe: the card's full
        // width, 4 points high, at the very top. Those 4 points and the 12 of margin are why the
        // medium artwork starts at y = 16.
        EXPECT_EQ(frameOf(stripe[0]), (ui::Rect{0, 0, frameOf(cardTree).width, 4}));
    }
}

// --- Links ---------------------------------------------------------------------------------------

// Every button is a link to its action; a click anywhere else opens the widget's own link.
TEST_F(LayoutsTest, ButtonsOpenTheirActionAndTheRestOpensTheWidget) {
    struct Target {
        std::string name;
        WidgetFamily family;
        std::optional<std::string> style;
        std::vector<std::string> ids;  // buttons expected, in order
    };
    // The same five actions lead to different buttons. The small card takes the first three by
    // position. The small media layout chooses by symbol, keeping "play.fill" (a1) and
    // "forward.fill" (a4). The other sizes take the first four, so a5 never gets a button.
    const std::vector<Target> targets = {
        {"small", small, std::nullopt, {"a1", "a2", "a3"}},
        {"medium", medium, std::nullopt, {"a1", "a2", "a3", "a4"}},
        {"large", large, std::nullopt, {"a1", "a2", "a3", "a4"}},
        {"media small", small, "media", {"a1", "a4"}},
        {"media medium", medium, "media", {"a1", "a2", "a3", "a4"}},
        {"media large", large, "media", {"a1", "a2", "a3", "a4"}},
    };
    const WidgetContent content = {
        .title = "T",
        .subtitle = "S",
        .lines = rows(2),
        .progress = 0.5,
        .actions = actions({"play.fill", "star", std::nullopt, "forward.fill", "plus"})};
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        WidgetContent c = content;
        // Without a style the content is drawn as a card.
        c.style = target.style;
        WidgetTree widget = draw(c, target.family);
        auto links = ofType(widget.root(), "Link");
        ASSERT_EQ(links.size(), target.ids.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i]["url"], actionURL(target.ids[i]));
            // The link is checked twice: as stored in the tree, and as found by a click on the
            // button's centre, which also fails if another view takes the click.
            EXPECT_EQ(widget.result.hitTest(centreOf(links[i])), actionURL(target.ids[i]));
        }
        // Outside every button: the header, the margin beside the buttons, and the picture.
        const double w = widget.canvas.width, h = widget.canvas.height;
        // The first point is near the top, in the header of a card or the picture of the media
        // layout. The second is level with the buttons but 4 points from the right edge, inside
        // the margin of 12 in a card and the padding of 10 in the media bar. In the medium size
        // they are (182, 10) and (360, 150).
        for (ui::Point outside : {ui::Point{w / 2, 10}, ui::Point{w - 4, h - 20}}) {
            EXPECT_EQ(widget.result.hitTest(outside), widgetURL);
        }
    }
}

}  // namespace
