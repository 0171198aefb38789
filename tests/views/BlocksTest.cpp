/*
 * Lays out the blocks of PluginWidgetView one at a time (header, progress, titles, lines, buttons,
 * artwork) and checks the resulting tree as JSON: which texts and shapes are drawn, with which
 * fonts, colours and frames. viewOf() builds a view straight from plugin info and content,
 * layOut() gives a block its size, and the tree helpers pick out nodes by text or type. Only the
 * artwork test writes files, since pictures are read from the app group folder.
 */
#include "platform/ui/view/Views.h"
#include "tests/support/TemporaryAppGroup.h"
#include "tests/views/WidgetTree.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrinel;
using namespace widgettree;
using widgetkit::WidgetFamily;

// Both parts are optional because a slot may lack either one. The family matters only to the
// titles test, so the others take the medium default.
PluginWidgetView viewOf(std::optional<PluginInfo> info, std::optional<WidgetContent> content,
                        WidgetFamily family = WidgetFamily::systemMedium) {
    return PluginWidgetView{family, Entry{.info = info, .content = content}};
}

// The width of 340 enters the expected numbers for the badge's edge and the buttons' shares.
const ui::Size row{340, 40};

TEST(Blocks, HeaderTakesNameAndIconFromThePluginFirst) {
    struct Case {
        std::optional<PluginInfo> info;
        std::optional<WidgetContent> content;
        const char* icon;
        const char* name;
    };
    // Icon and name are chosen separately, each from the plugin, then the content, then a default:
    // "Notas" without an icon keeps its name and borrows 🎵. An icon that is present but empty is
    // kept and does not fall back. Names are put in upper case by Unicode rules, so the single
    // letter ß becomes two, SS.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "🧩", "TAVRINEL"},
        {std::nullopt, WidgetContent{.plugin = "p", .name = "Música", .icon = "🎵"}, "🎵", "MÚSICA"},
        {PluginInfo{.id = "p", .name = "Straße", .icon = "🚗"},
         WidgetContent{.plugin = "p", .name = "Outro", .icon = "🎵"}, "🚗", "STRASSE"},
        {PluginInfo{.id = "p", .name = "Notas"}, WidgetContent{.plugin = "p", .icon = "🎵"}, "🎵",
         "NOTAS"},
        {PluginInfo{.id = "p", .name = "Notas", .icon = ""}, std::nullopt, "", "NOTAS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = layOut(viewOf(c.info, c.content).header(), row);
        auto drawn = texts(tree.root());
        // The icon is drawn even when it is empty, so there are two texts in every case.
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_EQ(drawn[0], c.icon);
        EXPECT_EQ(drawn[1], c.name);
        Json name = textNode(tree.root(), c.name);
        EXPECT_EQ(name["font"], (Json{{"size", 9.5}, {"weight", "bold"}}));
        EXPECT_EQ(name["color"], "#53608F");
        EXPECT_EQ(name["lineLimit"], 1);
    }
}

TEST(Blocks, BadgeIsDrawnForAnyNonEmptyText) {
    for (const char* badge : {"", " ", "32%"}) {
        WidgetContent content{.plugin = "p", .accent = "#1f9d55", .badge = badge};
        auto tree = layOut(viewOf(std::nullopt, content).header(), row);
        Json drawn = textNode(tree.root(), badge);
        // Only the empty string hides the badge; a single space still counts as text and is drawn.
        EXPECT_EQ(drawn.is_null(), std::string(badge).empty()) << '"' << badge << '"';
        if (!drawn.is_null()) {
            EXPECT_EQ(drawn["font"]["weight"], "heavy");
            EXPECT_EQ(drawn["color"], "#FFFFFF");
            // The badge sits at the trailing edge, on the accent.
            auto patches = findAll(tree.root(), [](const Json& node) {
                // The type is tested first because other nodes may have no cornerRadius to read.
                return node.value("type", "") == "RoundedRectangle" && node["cornerRadius"] == 3.0;
            });
            ASSERT_EQ(patches.size(), 1u);
            EXPECT_EQ(patches[0]["fill"], "#1F9D55");
            // A frame is x, y, width, height, so elements 0 and 2 add up to the right edge, which
            // must be at 340.
            EXPECT_DOUBLE_EQ(
                patches[0]["frame"][0].get<double>() + patches[0]["frame"][2].get<double>(),
                row.width);
        }
    }
}

TEST(Blocks, ProgressFillsItsShareOfTheWidth) {
    struct Case {
        std::optional<double> progress;
        double fraction;  // negative: no bar at all
    };
    // Values outside 0 to 1 are clamped: -0.2 draws like 0 and 1.7 like 1. Zero still draws the
    // bar with an empty fill, unlike an absent progress, which draws nothing.
    for (const Case c : {Case{std::nullopt, -1}, Case{-0.2, 0}, Case{0, 0}, Case{0.25, 0.25},
                         Case{1, 1}, Case{1.7, 1}}) {
        WidgetContent content{.plugin = "p", .progress = c.progress};
        auto tree = layOut(ui::VStack(ui::HorizontalAlignment::leading, 0,
                                      {viewOf(std::nullopt, content).progress()}),
                           {200, 50});
        auto bars = ofType(tree.root(), "Rectangle");
        if (c.fraction < 0) {
            EXPECT_TRUE(bars.empty());
            continue;
        }
        // The track comes first and the fill over it; at 0.25 the fill is 50 of the 200 offered.
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0]["frame"][2], 200.0);  // the track spans the width offered
        EXPECT_EQ(bars[0]["frame"][3], 3.0);
        EXPECT_DOUBLE_EQ(bars[1]["frame"][2].get<double>(), 200 * c.fraction);
    }
}

TEST(Blocks, TitlesAreLargerInTheLargeFamily) {
    WidgetContent content{.plugin = "p", .title = "Título", .subtitle = "Sub"};
    // Only the title grows, from 14 to 17 in the large family; the subtitle stays at 11.5 in all
    // three.
    for (auto [family, size] :
         {std::pair{WidgetFamily::systemSmall, 14.0}, std::pair{WidgetFamily::systemMedium, 14.0},
          std::pair{WidgetFamily::systemLarge, 17.0}}) {
        auto tree = layOut(viewOf(std::nullopt, content, family).titles(), row);
        EXPECT_EQ(textNode(tree.root(), "Título")["font"]["size"], size);
        EXPECT_EQ(textNode(tree.root(), "Título")["lineLimit"], 2);
        EXPECT_EQ(textNode(tree.root(), "Sub")["font"]["size"], 11.5);
    }
    // Empty texts count as absent here: no text node is left behind.
    WidgetContent blank{.plugin = "p", .title = "", .subtitle = ""};
    EXPECT_TRUE(texts(layOut(viewOf(std::nullopt, blank).titles(), row).root()).empty());
}

TEST(Blocks, LinesShowTheFirstRowsWithTheirDetails) {
    // The second row has an empty detail, and the third an empty text with no detail at all.
    WidgetContent content{
        .plugin = "p",
        .lines = std::vector<Row>{
            {"um", "1"}, {"dois", ""}, {"", std::nullopt}, {"quatro", "4"}, {"cinco", "5"}}};
    auto view = viewOf(std::nullopt, content);
    EXPECT_EQ(texts(layOut(view.lines(2), {340, 100}).root()),
              (std::vector<std::string>{"um", "1", "dois"}));
    auto four = layOut(view.lines(4), {340, 100});
    // An empty detail is left out but an empty text is still drawn, so the third row appears as
    // "". The fifth row is beyond the limit of four.
    EXPECT_EQ(texts(four.root()), (std::vector<std::string>{"um", "1", "dois", "", "quatro", "4"}));
    EXPECT_EQ(ofType(four.root(), "Rectangle").size(), 4u);  // every row keeps its bar
    EXPECT_TRUE(
        texts(layOut(viewOf(std::nullopt, WidgetContent{.plugin = "p"}).lines(4), row).root())
            .empty());
}

TEST(Blocks, ButtonsShowSymbolsTitlesOrBoth) {
    // The three ways a symbol can come: named, absent and empty. There are five actions, so that
    // both limits below cut some off.
    WidgetContent content{.plugin = "p",
                          .actions = std::vector<Action>{{"a", "Tocar", "play.fill"},
                                                         {"b", "Sem símbolo", std::nullopt},
                                                         {"c", "Vazio", ""},
                                                         {"d", "Quarta", "star"},
                                                         {"e", "Quinta", "plus"}}};
    auto view = viewOf(PluginInfo{.id = "p", .name = "P"}, content);

    auto icons = layOut(view.buttons(3, false), row);
    ASSERT_EQ(ofType(icons.root(), "Link").size(), 3u);
    // Of the first three actions only "Tocar" has a usable symbol, so there is one image and two
    // titles.
    EXPECT_EQ(ofType(icons.root(), "Image").size(), 1u);
    EXPECT_TRUE(textNode(icons.root(), "Tocar").is_null());  // the symbol alone
    EXPECT_FALSE(textNode(icons.root(), "Sem símbolo").is_null());
    EXPECT_FALSE(textNode(icons.root(), "Vazio").is_null());  // an empty symbol shows the title

    auto labelled = layOut(view.buttons(4, true), row);
    auto links = ofType(labelled.root(), "Link");
    ASSERT_EQ(links.size(), 4u);
    // With titles on, the two actions that have symbols, the first and the fourth, become labels;
    // the other two remain plain text.
    EXPECT_EQ(ofType(labelled.root(), "Label").size(), 2u);
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i]["url"], "tavrinel://widget/p/" + content.actions->at(i).id);
        EXPECT_GE(links[i]["frame"][3].get<double>(), 26.0);
        // Four buttons leave three gaps of 6, so each one gets (340 - 18) / 4 = 80.5.
        EXPECT_DOUBLE_EQ(links[i]["frame"][2].get<double>(), (340.0 - 3 * 6) / 4);  // shared
    }
}

// An image that cannot be shown takes no place at all.
TEST(Blocks, ArtworkDrawsOnlyAReadableImage) {
    testsupport::TemporaryAppGroup group;
    group.write("widgets/foto.jpg",
                testsupport::readFile(std::filesystem::path(TAVRINEL_TESTDATA_DIR) /
                                      "exif-orientation/Landscape_6.jpg"));
    group.write("widgets/texto.jpg", "not an image");
    // "../widgets/foto.jpg" leads back to the same readable picture, yet it must be refused for
    // leaving the folder on the way. The last name is the only one to be drawn.
    for (std::optional<std::string> name : std::vector<std::optional<std::string>>{
             std::nullopt, "", "falta.jpg", "texto.jpg", "../widgets/foto.jpg", "foto.jpg"}) {
        auto tree = layOut(
            ui::HStack(
                {viewOf(std::nullopt, WidgetContent{.plugin = "p", .image = name}).artwork(118)}),
            {300, 200});
        auto images = ofType(tree.root(), "Image");
        // An absent name compares unequal to any text, so this needs no separate check.
        bool readable = name == "foto.jpg";
        ASSERT_EQ(images.size(), readable ? 1u : 0u) << name.value_or("(none)");
        if (readable) {
            EXPECT_EQ(images[0]["imageSize"], (Json{360, 240}));  // upright and bounded
            auto clip = findAll(tree.root(), [](const Json& node) {
                return node.value("modifier", "") == "clipShape";
            });
            // Filling a square of 118 scales the 360 by 240 picture to 177 by 118, so the clip has
            // to cut 59 from its width.
            ASSERT_EQ(clip.size(), 1u);
            EXPECT_EQ(clip[0]["frame"][2], 118.0);  // the square, filled and cut
            EXPECT_EQ(clip[0]["frame"][3], 118.0);
            EXPECT_EQ(clip[0]["cornerRadius"], 6.0);
        }
    }
}

}  // namespace
