// Layout behaviour beyond single proposals: groups, environment, text limits, alignment.
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace layouttest;

// Lays out whole view trees in a canvas and checks the resulting frames, line counts, fonts,
// colours and opacities. The first test gives expectLayouts a view, a canvas size and the expected
// tree as text, one line per placed view with x, y, width and height, indented by depth. Positions
// count from the canvas corner, not from the parent, and a root smaller than its canvas is centred
// in it. The remaining tests call layoutTree themselves and read the placed tree, where text,
// symbol, fill and bitmap details hang on the view that draws them.
TEST(ViewLayout, TreesGiveTheirFrames) {
    const std::vector<LayoutCase> cases = {
        {"a modifier on a group applies to each member",
         [] {
             // Each member gets its own 5 on every side, so the rows are 20 high and the stack 40.
             // Padding around the group as a whole would give 40 by 30 instead.
             return VStack(HorizontalAlignment::leading, 0,
                           {Group({fixed(10, 10), fixed(20, 10)}).padding(5)});
         },
         {30, 40},
         "VStack 0 0 30 40\n"
         "  padding 0 0 20 20\n"
         "    frame 5 5 10 10\n"
         "      Color 5 5 10 10\n"
         "  padding 0 20 30 20\n"
         "    frame 5 25 20 10\n"
         "      Color 5 25 20 10\n"},
        {"groups, ForEach and empty views join or vanish from the list",
         [] {
             // Three members and two gaps remain: 1 + 2 + 2 + 2 + 3 = 10. An empty view that kept
             // its place in the list would add another gap of 2, and padding does not bring one
             // back.
             return HStack(
                 VerticalAlignment::top, 2,
                 {Group({fixed(1, 1), EmptyView()}), EmptyView(),
                  ForEach(std::vector<double>{2, 3}, [](double side) { return fixed(side, side); }),
                  EmptyView().padding(40)});
         },
         {10, 3},
         "HStack 0 0 10 3\n"
         "  frame 0 0 1 1\n"
         "    Color 0 0 1 1\n"
         "  frame 3 0 2 2\n"
         "    Color 3 0 2 2\n"
         "  frame 7 0 3 3\n"
         "    Color 7 0 3 3\n"},
        {"a spacer in a VStack inside an HStack adds no width",
         [] {
             // The inner stack is 0 wide, so the outer one is 10 wide and starts at (100 - 10) / 2
             // = 45. Were the spacer to grow sideways too, the outer stack would fill the canvas.
             return HStack(VerticalAlignment::center, 0, {VStack({Spacer()}), fixed(10, 10)});
         },
         {100, 20},
         "HStack 45 0 10 20\n"
         "  VStack 45 0 0 20\n"
         "    Spacer 45 0 0 20\n"
         "  frame 45 5 10 10\n"
         "    Color 45 5 10 10\n"},
        {"background aligned in its view, overlay larger than its view",
         [] {
             // Neither addition changes the 40 by 20 size. The background's corner lands at 40 -
             // 10 = 30 and 20 - 10 = 10; the larger overlay is centred and so starts at negative
             // offsets, (40 - 60) / 2 = -10 and (20 - 30) / 2 = -5. The background is listed
             // before the view and the overlay after it.
             return fixed(40, 20)
                 .background(fixed(10, 10), Alignment::bottomTrailing)
                 .overlay(fixed(60, 30));
         },
         {40, 20},
         "overlay 0 0 40 20\n"
         "  background 0 0 40 20\n"
         "    frame (background) 30 10 10 10\n"
         "      Color 30 10 10 10\n"
         "    frame 0 0 40 20\n"
         "      Color 0 0 40 20\n"
         "  frame (overlay) -10 -5 60 30\n"
         "    Color -10 -5 60 30\n"},
        {"a fixed frame smaller than its text: the text is cut to a line and overflows",
         [] { return Text("hello world").font(Font::system(10)).frame(20, 10); },
         {100, 100},
         "frame 40 45 20 10\n"
         "  Text 40 44 20 12\n"},
        {"a text with priority keeps its width, the other is shortened",
         [] {
             // The second text is sized first because of its priority and takes its full 4 * 5 =
             // 20, which leaves 10 of the 30 for the first. Sizing order does not affect
             // placement, so the shortened text still comes first.
             return HStack(VerticalAlignment::center, 0,
                           {Text("aaaa"), Text("bbbb").layoutPriority(1)})
                 .font(Font::system(10))
                 .lineLimit(1);
         },
         {30, 12},
         "HStack 0 0 30 12\n"
         "  Text 0 0 10 12\n"
         "  Text 10 0 20 12\n"},
        {"several views where one is expected are stacked and centred",
         [] {
             // The root has to be a single view, so the two members get a ZStack around them; the
             // smaller one is centred at (30 - 10) / 2 = 10 and (20 - 10) / 2 = 5.
             return Group({fixed(10, 10), fixed(30, 20)});
         },
         {30, 20},
         "ZStack 0 0 30 20\n"
         "  frame 10 5 10 10\n"
         "    Color 10 5 10 10\n"
         "  frame 0 0 30 20\n"
         "    Color 0 0 30 20\n"},
        {"a geometry reader places its content at its top-leading corner",
         [] {
             // The proxy reports the reader's own size, 50 by 20, so the content is 25 wide. It
             // sits at 0 0, where centring would put it at 12.5 8.
             return GeometryReader(
                 [](const GeometryProxy& proxy) { return fixed(proxy.size.width / 2, 4); });
         },
         {50, 20},
         "GeometryReader 0 0 50 20\n"
         "  frame 0 0 25 4\n"
         "    Color 0 0 25 4\n"},
        {"a link lays out as its label",
         [] { return Link("x://a", fixed(10, 10).padding(2)); },
         {14, 14},
         "Link 0 0 14 14\n"
         "  padding 0 0 14 14\n"
         "    frame 2 2 10 10\n"
         "      Color 2 2 10 10\n"},
        {"label: symbol then title, centred on each other",
         [] { return Label("Play", "play.fill").font(Font::system(10)); },
         {38, 12},
         "Label 0 0 38 12\n"
         "  Image 0 0 12 12\n"
         "  Text 18 0 20 12\n"},
        {"clips change nothing in layout",
         [] { return fixed(10, 10).padding(5).clipped(); },
         {20, 20},
         "clipped 0 0 20 20\n"
         "  padding 0 0 20 20\n"
         "    frame 5 5 10 10\n"
         "      Color 5 5 10 10\n"},
    };
    expectLayouts(cases);
}

// The text of a laid-out tree's root (or its first text below the root).
const PlacedView* firstText(const PlacedView& view) {
    // The view itself comes before its children, so a root that is a text is returned at once. The
    // pointer leads into the tree passed in and is valid only as long as that tree lives.
    if (view.text) {
        return &view;
    }
    // Searches each child's whole subtree before moving on to the next child; null from a child
    // means no text was found there.
    for (const PlacedView& child : view.children) {
        if (const PlacedView* found = firstText(child)) {
            return found;
        }
    }
    return nullptr;
}

TEST(TextLayout, LimitsLinesByLineLimitAndByHeight) {
    struct TextCase {
        std::string name;
        std::function<View()> view;
        Size canvas;
        int lines;
        bool truncated;
        // The limit in force after the height has been applied, with 0 for none. A canvas 30 high
        // holds two lines of 12, so this reads 2 without any limit set on the view; a height of 5
        // holds none and is raised to 1.
        int lineLimit;
        // The size of the text's own frame, which hugs the widest line and is not the canvas.
        Size size;
    };
    // 18 characters at 5 each make 90. In a width of 45, nine characters fit, so the lines are
    // "one two", "three" and "four", 35 by 36. Cut to one line, "one two" and its ellipsis take 8
    // * 5 = 40.
    auto words = [] { return Text("one two three four").font(Font::system(10)); };
    const std::vector<TextCase> cases = {
        {"wraps at word boundaries", [=] { return words(); }, {45, 100}, 3, false, 0, {35, 36}},
        {"one line when it fits", [=] { return words(); }, {200, 100}, 1, false, 0, {90, 12}},
        {"line limit cuts and ends in an ellipsis",
         [=] { return words().lineLimit(2); },
         {45, 100},
         2,
         true,
         2,
         {35, 24}},
        {"line limit below 1 acts as 1",
         [=] { return words().lineLimit(0); },
         {45, 100},
         1,
         true,
         1,
         {40, 12}},
        {"the inner line limit wins",
         [=] { return words().lineLimit(1).lineLimit(3); },
         {45, 100},
         1,
         true,
         1,
         {40, 12}},
        {"an inner unlimited setting lifts an outer limit",
         [=] { return words().lineLimit(std::nullopt).lineLimit(1); },
         {45, 100},
         3,
         false,
         0,
         {35, 36}},
        {"a height keeps only the lines that fit",
         [=] { return words(); },
         {45, 30},
         2,
         true,
         2,
         {35, 24}},
        {"a height below one line keeps one",
         [=] { return words(); },
         {45, 5},
         1,
         true,
         1,
         {40, 12}},
        {"a word longer than the width is broken",
         [] { return Text("abcdefghij").font(Font::system(10)); },
         {20, 100},
         3,
         false,
         0,
         {20, 36}},
        {"paragraphs stay separate lines",
         [] { return Text("a\nbb").font(Font::system(10)); },
         {100, 100},
         2,
         false,
         0,
         {10, 24}},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a local because the text found below points into it.
        LaidOutTree tree = layoutTree(c.view(), c.canvas, Appearance::light, measurer());
        const PlacedView* text = firstText(tree.root);
        // The checks that follow dereference the pointer, so a missing text ends the test here,
        // along with the rows still to come.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text->metrics.lines, c.lines);
        EXPECT_EQ(text->text->metrics.truncated, c.truncated);
        EXPECT_EQ(text->text->lineLimit, c.lineLimit);
        EXPECT_EQ(text->frame.size(), c.size);
    }
}

TEST(Environment, FlowsDownAndInnerSettingsWin) {
    // The modifiers on the stack apply to its children unless a child sets its own font or style.
    // Opacity is different: it multiplies into whatever colour the child ends up with.
    View tree =
        VStack(
            {
                Text("a"),
                Text("b").font(Font::system(20, FontWeight::bold)).foregroundStyle(Color::white()),
                Image::systemName("star"),
                Rectangle().frame(4, 4),
                Rectangle().fill(Color::sRGB(1, 0, 0)).frame(4, 4),
            })
            .font(Font::system(10))
            .foregroundStyle(Color::sRGB(0, 0, 1))
            .opacity(0.5);
    LaidOutTree laidOut = layoutTree(tree, {100, 100}, Appearance::light, measurer());
    const auto& children = laidOut.root.children;
    // The unchecked indexing below relies on this count, so a mismatch must stop the test.
    ASSERT_EQ(children.size(), 5u);

    // Sets nothing itself, so it takes the stack's font and blue, with the alpha of 1 halved by
    // the stack's opacity.
    EXPECT_EQ(children[0].text->font, Font::system(10));
    EXPECT_EQ(children[0].text->color, (RGBA{0, 0, 1, 0.5}));
    EXPECT_EQ(children[1].text->font, Font::system(20, FontWeight::bold));
    // Its own white replaces the stack's blue, yet the stack's opacity still halves the alpha.
    EXPECT_EQ(children[1].text->color, (RGBA{1, 1, 1, 0.5}));
    EXPECT_EQ(children[2].symbol->font, Font::system(10));
    EXPECT_EQ(children[2].symbol->color, (RGBA{0, 0, 1, 0.5}));
    // An unfilled shape takes the foreground style; a filled one keeps its fill.
    EXPECT_EQ(children[3].children.at(0).fill->color, (RGBA{0, 0, 1, 0.5}));
    // The placed child is the fixed frame; the fill belongs to the shape one level further down.
    EXPECT_EQ(children[4].children.at(0).fill->color, (RGBA{1, 0, 0, 0.5}));
}

TEST(Environment, DefaultsAreBodyTextInThePrimaryColour) {
    // At least one entry has to spell out std::pair, since bare braces give the loop no element
    // type to deduce. The level is used for red, green and blue alike: black for light, white for
    // dark, and unspecified behaves like light.
    for (auto [appearance, level] : {std::pair{Appearance::light, 0.0},
                                     {Appearance::dark, 1.0},
                                     {Appearance::unspecified, 0.0}}) {
        LaidOutTree tree = layoutTree(Text("a"), {100, 100}, appearance, measurer());
        // A lone text is the root itself, with no stack around it, so its details are read
        // straight from the root.
        ASSERT_TRUE(tree.root.text);
        EXPECT_EQ(tree.root.text->font, Font::system(13));
        EXPECT_EQ(tree.root.text->color, (RGBA{level, level, level, 0.85}));
    }
}

TEST(Environment, OpacitiesMultiplyAndReachEveryDrawnPiece) {
    View tree =
        ZStack({View(Color::black().opacity(0.5)).opacity(0.5), Image(bitmap(2, 2)).opacity(0.4)})
            .opacity(0.5);
    LaidOutTree laidOut = layoutTree(tree, {10, 10}, Appearance::light, measurer());
    // Three factors meet here, the colour's own alpha, the view's opacity and the stack's: 0.5 *
    // 0.5 * 0.5 = 0.125.
    EXPECT_DOUBLE_EQ(laidOut.root.children.at(0).fill->color.alpha, 0.125);
    // A bitmap has no colour to carry the alpha, so the product 0.4 * 0.5 is kept as a separate
    // opacity.
    EXPECT_DOUBLE_EQ(laidOut.root.children.at(1).bitmap->opacity, 0.2);
}

}  // namespace
