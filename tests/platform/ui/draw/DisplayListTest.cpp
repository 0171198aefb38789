/*
 * Lays out small view trees and checks the drawing commands made from them: which ones come out,
 * in what order and at what frames. A tree goes through layoutTree and then makeDisplayList, or
 * through layout, whose result holds both the placed tree and the list. The describe helper turns
 * commands into plain lines, so a whole list is compared at once and a mismatch prints readably.
 * The expected numbers rest on the shared test measurer, which makes "ab" at size 10 measure 10 by
 * 12. The last two tests cover snapping to the pixel grid, first for single rectangles and then
 * for a laid-out list.
 */
#include "platform/ui/draw/DisplayListBuilder.h"
#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/draw/PixelSnapping.h"
#include "platform/ui/draw/TreeDump.h"
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace layouttest;

// Gives x, y, width and height in that order through textLength, so expected strings carry at most
// three decimals, without trailing zeros.
std::string rect(const Rect& r) {
    using draw::textLength;
    return textLength(r.x) + " " + textLength(r.y) + " " + textLength(r.width) + " " +
           textLength(r.height);
}

// One line per command: its kind, frame and the detail that matters here.
std::vector<std::string> describe(const draw::DisplayList& list) {
    std::vector<std::string> lines;
    for (const draw::Command& command : list.commands) {
        // The lambda is instantiated once per command type and the type tests are settled at
        // compile time. That lets each branch read members, such as url or systemName, that the
        // other types need not have.
        std::visit(
            [&](const auto& item) {
                using T = std::decay_t<decltype(item)>;
                if constexpr (std::is_same_v<T, draw::FillShape>) {
                    // Only the alpha of the colour is written, so a wrong hue would not fail a
                    // test that compares these lines.
                    lines.push_back("fill " + rect(item.frame) + " alpha " +
                                    draw::textLength(item.color.alpha));
                } else if constexpr (std::is_same_v<T, draw::DrawText>) {
                    lines.push_back("text " + rect(item.frame) + " " + item.text);
                } else if constexpr (std::is_same_v<T, draw::DrawSymbol>) {
                    lines.push_back("symbol " + rect(item.frame) + " " + item.systemName);
                } else if constexpr (std::is_same_v<T, draw::DrawImage>) {
                    lines.push_back("image " + rect(item.frame));
                } else if constexpr (std::is_same_v<T, draw::PushClip>) {
                    lines.push_back("clip " + rect(item.frame));
                } else if constexpr (std::is_same_v<T, draw::PopClip>) {
                    lines.push_back("end clip");
                } else if constexpr (std::is_same_v<T, draw::LinkRegion>) {
                    lines.push_back("link " + rect(item.frame) + " " + item.url);
                } else {
                    // A kind not named above still adds a line, so an unexpected command breaks
                    // the comparison instead of going unnoticed.
                    lines.push_back("other");
                }
            },
            command);
    }
    return lines;
}

// The heights 12, 10 and 4 fill the 26 points of the canvas exactly, so the stack starts at 0.
// Each child is centred in 20 points: the text at (20 - 10) / 2 = 5 and the image at (20 - 4) / 2
// = 8. The 12-point star is wider than its text, so it starts one point further left, at 4.
TEST(DisplayList, PaintsBackgroundsBeforeAndOverlaysAfterTheirViews) {
    View tree = VStack(HorizontalAlignment::center, 0,
                       {Text("ab")
                            .font(Font::system(10))
                            .background(View(Color::black()))
                            .overlay(Image::systemName("star").font(Font::system(10))),
                        View(Color::clear()).frame(20, 10),
                        Image(bitmap(4, 4)).clipShape(RoundedRectangle(2))})
                    .containerBackground(Color::white())
                    .widgetURL("x://widget");
    draw::DisplayList list =
        draw::makeDisplayList(layoutTree(tree, {20, 26}, Appearance::light, measurer()));

    std::vector<std::string> expected = {
        "fill 0 0 20 26 alpha 1",  // the container background, first and full size
        "fill 5 0 10 12 alpha 1",  // the text's background
        "text 5 0 10 12 ab",
        "symbol 4 0 12 12 star",  // the overlay, centred on the text
        // Color.clear takes its place and draws nothing.
        "clip 8 22 4 4",
        "image 8 22 4 4",
        "end clip",
    };
    EXPECT_EQ(describe(list), expected);
    EXPECT_EQ(list.canvas, (Size{20, 26}));
    // The widget's URL belongs to the list as a whole and produces no link command of its own.
    EXPECT_EQ(list.widgetURL, "x://widget");
}

// A link's region comes before its content, and an inner link's region after the outer one's. The
// clipped link is 40 wide, centred in a frame of 20, so it spans -10 to 30. Its region is cut to
// the clip, 0 to 20, while the fill keeps its full frame and relies on the surrounding clip
// commands.
TEST(DisplayList, LinksAddRegionsBeforeTheirLabelsLimitedByClips) {
    View tree =
        VStack(HorizontalAlignment::leading, 0,
               {Link("x://outer", VStack(HorizontalAlignment::leading, 0,
                                         {fixed(20, 10), Link("x://inner", fixed(10, 10))})),
                Link("x://clipped", fixed(40, 10)).frame(20, 10).clipped()});
    draw::DisplayList list =
        draw::makeDisplayList(layoutTree(tree, {20, 30}, Appearance::light, measurer()));
    std::vector<std::string> expected = {
        "link 0 0 20 20 x://outer",  "fill 0 0 20 10 alpha 1",
        "link 0 10 10 10 x://inner", "fill 0 10 10 10 alpha 1",
        "clip 0 20 20 10",           "link 0 20 20 10 x://clipped",
        "fill -10 20 40 10 alpha 1", "end clip",
    };
    EXPECT_EQ(describe(list), expected);
}

// An explicit title wins over anything in the label, so "+" is announced as "Adicionar". Without
// one, the label's texts are joined by a space, and a lone symbol gives its name without the
// ".fill" ending. A label with neither text nor symbol leaves the title empty.
TEST(DisplayList, LinksAreNamedByTheirTitleElseTheirLabelsTextsElseTheirSymbol) {
    View tree = VStack(
        HorizontalAlignment::leading, 0,
        {Link("x://symbol", Image::systemName("star").font(Font::system(10)), "Favoritar"),
         Link("x://texts",
              HStack(VerticalAlignment::center, 0,
                     {Text("Nova").font(Font::system(10)), Text("nota").font(Font::system(10))})),
         Link("x://titled", Text("+").font(Font::system(10)), "Adicionar"),
         Link("x://label", Label("Pausar", "pause.fill").font(Font::system(10))),
         Link("x://bare-symbol", Image::systemName("play.fill").font(Font::system(10))),
         Link("x://silent", fixed(10, 10))});
    draw::DisplayList list =
        draw::makeDisplayList(layoutTree(tree, {200, 200}, Appearance::light, measurer()));
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& command : list.commands) {
        // Other commands are skipped, so the names are compared in drawing order whatever the
        // labels draw between the links.
        if (const auto* link = std::get_if<draw::LinkRegion>(&command)) {
            names.emplace_back(link->url, link->title);
        }
    }
    std::vector<std::pair<std::string, std::string>> expected = {
        {"x://symbol", "Favoritar"}, {"x://texts", "Nova nota"},  {"x://titled", "Adicionar"},
        {"x://label", "Pausar"},     {"x://bare-symbol", "play"}, {"x://silent", ""}};
    EXPECT_EQ(names, expected);
}

TEST(DisplayList, OnlyTheFirstWidgetURLAndContainerBackgroundCount) {
    View tree = Text("a")
                    .widgetURL("x://inner")
                    .containerBackground(Color::black())
                    .widgetURL("x://outer")
                    .containerBackground(Color::white());
    LaidOutTree laidOut = layoutTree(tree, {10, 10}, Appearance::light, measurer());
    EXPECT_EQ(laidOut.widgetURL, "x://outer");
    // The assertion ends the test when the background is absent, before the next line dereferences
    // it.
    ASSERT_TRUE(laidOut.containerBackground);
    EXPECT_EQ(laidOut.containerBackground->fill->color, (RGBA{1, 1, 1, 1}));

    LaidOutTree plain = layoutTree(Text("a"), {10, 10}, Appearance::light, measurer());
    EXPECT_FALSE(plain.widgetURL);
    EXPECT_FALSE(plain.containerBackground);
}

// The command keeps the full string although one line of 42 points cannot hold it. Truncation is
// therefore repeated at drawing time from the font, tracking, line limit and wrap width.
TEST(DisplayList, TextCarriesWhatTheRasteriserNeedsToLayItOutAgain) {
    View tree =
        Text("one two three").font(Font::system(10, FontWeight::semibold)).tracking(1).lineLimit(1);
    LayoutResult result = layout(tree, {42, 20}, Appearance::light, measurer());
    ASSERT_EQ(result.displayList.commands.size(), 1u);
    const auto& text = std::get<draw::DrawText>(result.displayList.commands.front());
    EXPECT_EQ(text.text, "one two three");
    EXPECT_EQ(text.font, Font::system(10, FontWeight::semibold));
    EXPECT_EQ(text.tracking, 1);
    EXPECT_EQ(text.lineLimit, 1);
    // The wrap width is the width that was offered, which can be more than the frame's width, the
    // space the text really takes.
    EXPECT_EQ(text.wrapWidth, 42);
    EXPECT_LE(text.frame.width, 42);
}

// Edges are rounded, not sizes, so the width is the distance between two rounded edges. At scale
// 2, 50.667 becomes 101.33 pixels, then 101, which is 50.5. The right edge 95.334 becomes 190.67,
// then 191, which is 95.5, so 44.667 grows to 45. Halves go towards positive infinity, also below
// zero: -0.75 is -1.5 pixels and becomes -1, or -0.5 points.
TEST(PixelSnapping, RoundsEachEdgeToTheGridHalvesUp) {
    struct Case {
        Rect rect;
        double scale;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {{50.667, 0, 44.667, 26}, 2, {50.5, 0, 45, 26}},    // drawn from 50.5 to 95.5
        {{4.25, 4.25, 10, 11.5}, 2, {4.5, 4.5, 10, 11.5}},  // ties go up
        {{-0.25, -0.75, 1, 1}, 2, {0, -0.5, 1, 1}},
        {{0.4, 0.6, 10.2, 10}, 1, {0, 1, 11, 10}},
        {{1.3, 2.6, 3, 4}, 3, {4.0 / 3, 8.0 / 3, 3, 4}},
        {{1.1, 2.2, 3.3, 0.1}, 3, {1, 7.0 / 3, 10.0 / 3, 0}},  // a sliver within one row: gone
    };
    for (const Case& c : cases) {
        Rect snapped = draw::snapToPixelGrid(c.rect, c.scale);
        EXPECT_DOUBLE_EQ(snapped.x, c.expected.x);
        EXPECT_DOUBLE_EQ(snapped.y, c.expected.y);
        EXPECT_DOUBLE_EQ(snapped.width, c.expected.width);
        EXPECT_DOUBLE_EQ(snapped.height, c.expected.height);
    }
}

// Each button is (146 - 2 * 6) / 3 = 44.667 wide, which puts the first icon at 15.333. At scale 2
// its edges land on 15.5 and 29.5, so it moves but stays 14 wide.
TEST(PixelSnapping, SnapsEveryFrameOfADisplayList) {
    View button = fixed(14, 14).frame(FlexibleFrame{.maxWidth = inf, .minHeight = 26});
    View row = HStack(VerticalAlignment::center, 6, {button, button, button});
    draw::DisplayList list =
        draw::snapToPixelGrid(layout(row, {146, 26}, Appearance::light, measurer()).displayList, 2);
    // The second button's icon lies at 66 exactly; the third's at 116.667 becomes 116.5.
    EXPECT_EQ(describe(list),
              (std::vector<std::string>{"fill 15.5 6 14 14 alpha 1", "fill 66 6 14 14 alpha 1",
                                        "fill 116.5 6 14 14 alpha 1"}));
}

}  // namespace
