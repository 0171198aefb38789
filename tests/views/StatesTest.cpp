/*
 * Checks what a plugin widget's card draws when it is closed, has nothing but buttons to offer, or
 * shows a message. Each test builds an Entry by hand, lays it out through layOut with the
 * fixed-advance measurer, and queries the resulting JSON for texts, links and labels. The tests
 * share only the actions helper, so they can run in any order.
 */
#include "tests/views/WidgetTree.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrinel;
using namespace widgettree;
using widgetkit::WidgetFamily;

// Action 1 is the one left without "plus", so longer lists mix both kinds: actions(3) gives a0 and
// a2 with it and a1 without.
std::vector<Action> actions(int count) {
    std::vector<Action> list;
    for (int i = 0; i < count; ++i) {
        list.push_back({"a" + std::to_string(i), "Ação " + std::to_string(i),
                        i == 1 ? std::optional<std::string>() : "plus"});
    }
    return list;
}

TEST(States, ClosedCardSaysSoAndInvitesToOpen) {
    WidgetContent content{.plugin = "p", .running = false, .note = "Em pausa"};
    auto tree = layOut(
        PluginWidgetView{WidgetFamily::systemMedium,
                         Entry{.info = PluginInfo{.id = "p", .name = "P"}, .content = content}});
    EXPECT_EQ(textNode(tree.root(), "Em pausa")["font"],
              (Json{{"size", 13.0}, {"weight", "semibold"}}));
    // A missing text would come back as null JSON, for which contains is false as well; the font
    // check above is what proves that the node exists.
    EXPECT_FALSE(textNode(tree.root(), "Em pausa").contains("lineLimit"));
    Json hint = textNode(tree.root(), "Toque para abrir o Tavrinel.");
    EXPECT_EQ(hint["font"]["size"], 11.0);
    EXPECT_EQ(hint["color"], "#53608F");
    EXPECT_TRUE(ofType(tree.root(), "Link").empty());  // the whole card opens the widget's link
}

TEST(States, EmptyCardOffersButtonsOnlyWhileLive) {
    struct Case {
        const char* name;
        Entry entry;
        WidgetFamily family;
        std::size_t links;
        std::size_t labels;
    };
    PluginInfo info{.id = "p", .name = "P"};
    WidgetContent running{.plugin = "p", .running = true, .actions = actions(5)};
    WidgetContent idle{.plugin = "p", .actions = actions(5)};
    // Links follow running or preview, not info, so a removed plugin with running content still
    // expects them. Five actions are given but four are the limit; four links with three labels
    // fit a0 to a3, where a1 lacks "plus".
    const Case cases[] = {
        {"small, running", Entry{.info = info, .content = running}, WidgetFamily::systemSmall, 3,
         0},
        {"medium, running", Entry{.info = info, .content = running}, WidgetFamily::systemMedium, 4,
         3},
        {"large, preview", Entry{.info = info, .content = idle, .preview = true},
         WidgetFamily::systemLarge, 4, 3},
        {"removed, running", Entry{.content = running}, WidgetFamily::systemMedium, 4, 3},
        {"removed, not running", Entry{.content = idle}, WidgetFamily::systemMedium, 0, 0},
        {"running, no actions",
         Entry{.info = info, .content = WidgetContent{.plugin = "p", .running = true}},
         WidgetFamily::systemMedium, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = layOut(PluginWidgetView{c.family, c.entry});
        EXPECT_EQ(ofType(tree.root(), "Link").size(), c.links);
        EXPECT_EQ(ofType(tree.root(), "Label").size(), c.labels);
    }
}

TEST(States, MessagesAreCutAtTheFourthLine) {
    auto tree = layOut(PluginWidgetView{WidgetFamily::systemSmall, Entry{}});
    auto drawn = texts(tree.root());
    // Fatal on purpose, because drawn[1] is read below.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(textNode(tree.root(), "Tavrinel")["font"],
              (Json{{"size", 13.0}, {"weight", "bold"}}));
    EXPECT_EQ(textNode(tree.root(), drawn[1])["lineLimit"], 4);
    EXPECT_EQ(tree.json["widgetURL"], "tavrinel://widget/");

    std::string longText(400, 'x');
    // Spaces fall at 7, 15 and so on up to 399, which makes fifty words of seven letters that can
    // wrap between words.
    for (std::size_t i = 7; i < longText.size(); i += 8) {
        longText[i] = ' ';
    }
    WidgetContent content{.plugin = "p", .running = true, .empty = longText};
    auto cut = layOut(
        PluginWidgetView{WidgetFamily::systemMedium,
                         Entry{.info = PluginInfo{.id = "p", .name = "P"}, .content = content}});
    // The lookup uses the whole string: the node keeps its full text even when fewer lines are
    // drawn.
    Json message = textNode(cut.root(), longText);
    EXPECT_EQ(message["lines"], 4);
    EXPECT_EQ(message["truncated"], true);
}

}  // namespace
