// What single views answer to each kind of proposal: unspecified, zero, infinite, finite.
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace layouttest;

// Measures views against size proposals and compares the answers with sizes worked out by hand. A
// row carries a recipe for a view, the offer made to it and the size it must answer; the test
// loops build the view, pass it with the offer to measure and compare width and height separately.
// The first table covers view types, modifiers and stacks, the second the rules of flexible
// frames. Rows do not build on one another, so their order carries no meaning.
struct SizingCase {
    std::string name;
    // Held as a function so that the view is built when its row runs, under that row's trace, and
    // not while the table is being filled.
    std::function<View()> view;
    // Either axis may lack a value on its own: offered a width of 50 and no height, the geometry
    // reader answers 50 by 0.
    ProposedSize proposal;
    // Infinity is a legal answer, since a shape offered infinity on an axis hands it back.
    Size expected;
};

// Neither axis has a value, which differs from an offer of 0: a shape answers 10 by 10 here but 0
// by 0 to the next constant.
const ProposedSize unspecified{};
const ProposedSize zero{0.0, 0.0};
// Shows how far a view would stretch: a shape answers infinity, while a text stays at its ideal 55
// by 12.
const ProposedSize unbounded{inf, inf};

// Returns the table by value, so its lambdas outlive the locals below. Rows that use picture
// therefore capture it by copy; a captured reference would dangle once the function returns.
std::vector<SizingCase> sizingCases() {
    auto text = [] { return Text("hello world").font(Font::system(10)); };
    // The ratio is 3 to 2. Offered 40 by 40, fill grows until the height reaches 40, at a width of
    // 60; fit stops when the width reaches 40, at a height of 40 / 1.5 = 80 / 3. Given just a
    // height of 20, fit derives the width as 20 * 1.5 = 30.
    auto picture = [] { return Image(bitmap(300, 200)); };
    // In the padding rows both edges come off the offer, down to 0 at the least, and are added to
    // the answer: a shape padded by 12 and offered 10 by 30 is itself offered 0 by 6, which gives
    // 24 by 30.
    return {
        // Shapes and colours take what they are offered, 10 where offered nothing in particular.
        {"shape unspecified", [] { return Rectangle(); }, unspecified, {10, 10}},
        {"shape zero", [] { return Rectangle(); }, zero, {0, 0}},
        {"shape unbounded", [] { return Rectangle(); }, unbounded, {inf, inf}},
        {"colour finite", [] { return View(Color::black()); }, {30.0, 20.0}, {30, 20}},
        // A spacer outside any stack grows both ways, never below its minimum.
        {"spacer unspecified", [] { return Spacer(); }, unspecified, {8, 8}},
        {"spacer of minimum 0 unspecified", [] { return Spacer(0); }, unspecified, {0, 0}},
        {"spacer finite", [] { return Spacer(); }, {3.0, 50.0}, {8, 50}},
        {"spacer in an HStack has no height",
         [] { return HStack({Spacer()}); },
         {100.0, 50.0},
         {100, 0}},
        {"spacer in a ZStack grows both ways",
         [] { return ZStack({Spacer()}); },
         {100.0, 50.0},
         {100, 50}},
        // A geometry reader takes its proposal, 0 where offered nothing in particular.
        {"geometry reader unspecified",
         [] { return GeometryReader([](const GeometryProxy&) { return View(); }); },
         unspecified,
         {0, 0}},
        {"geometry reader half specified",
         [] { return GeometryReader([](const GeometryProxy&) { return View(); }); },
         {50.0, std::nullopt},
         {50, 0}},
        // Text: one line per paragraph unless a finite width wraps it.
        {"text ideal", text, unspecified, {55, 12}},
        {"text unbounded is ideal", text, unbounded, {55, 12}},
        {"text wraps to its widest line", text, {30.0, std::nullopt}, {25, 24}},
        {"text keeps at least one line in no height", text, {30.0, 0.0}, {30, 12}},
        {"empty text is one line tall",
         [] { return Text("").font(Font::system(10)); },
         unspecified,
         {0, 12}},
        // Bitmaps keep their size unless resizable.
        {"bitmap ignores the proposal", picture, {10.0, 10.0}, {300, 200}},
        {"resizable bitmap unspecified is natural",
         [=] { return picture().resizable(); },
         unspecified,
         {300, 200}},
        {"resizable bitmap takes the proposal",
         [=] { return picture().resizable(); },
         {10.0, 10.0},
         {10, 10}},
        {"missing bitmap is empty", [] { return Image(nullptr).resizable(); }, unspecified, {0, 0}},
        // Aspect ratio.
        {"fill covers the proposal",
         [=] { return picture().resizable().aspectRatio(std::nullopt, ContentMode::fill); },
         {40.0, 40.0},
         {60, 40}},
        {"fit stays inside the proposal",
         [=] { return picture().resizable().aspectRatio(std::nullopt, ContentMode::fit); },
         {40.0, 40.0},
         {40, 80.0 / 3}},
        {"fit with one axis unspecified uses the other",
         [=] { return picture().resizable().aspectRatio(std::nullopt, ContentMode::fit); },
         {std::nullopt, 20.0},
         {30, 20}},
        {"fill of nothing is nothing",
         [=] { return picture().resizable().aspectRatio(std::nullopt, ContentMode::fill); },
         zero,
         {0, 0}},
        {"unspecified passes through",
         [=] { return picture().resizable().aspectRatio(std::nullopt, ContentMode::fill); },
         unspecified,
         {300, 200}},
        {"given ratio",
         [] { return View(Color::black()).aspectRatio(2, ContentMode::fit); },
         {100.0, 100.0},
         {100, 50}},
        // Symbols and labels.
        {"symbol keeps its size",
         [] { return Image::systemName("star.fill").font(Font::system(10)); },
         {100.0, 100.0},
         {12, 12}},
        {"unknown symbol is empty",
         [] { return Image::systemName("").font(Font::system(10)); },
         unspecified,
         {0, 0}},
        {"label is symbol, gap and title",
         [] { return Label("Play", "play.fill").font(Font::system(10)); },
         unspecified,
         {12 + 6 + 20, 12}},
        {"label with an unknown symbol is its title",
         [] { return Label("Play", "").font(Font::system(10)); },
         unspecified,
         {20, 12}},
        // Stacks.
        {"empty stack", [] { return VStack({}); }, {100.0, 100.0}, {0, 0}},
        {"stack ideal sums children and default spacing",
         [] {
             // Two shapes at their ideal 10 and one default gap of 8 make 28.
             return HStack({Rectangle(), Rectangle()});
         },
         unspecified,
         {28, 10}},
        {"stack unbounded is unbounded along its axis",
         [] {
             // The shape takes the infinite width, so the sum is infinite whatever the fixed child
             // adds. The height is that of the taller child, the shape at 20.
             return HStack({Rectangle(), fixed(5, 5)});
         },
         {inf, 20.0},
         {inf, 20}},
        {"stack offered zero gives each child its minimum",
         [] {
             // Gaps count even when no width is on offer, so the stack answers 17 and overflows:
             // the shape shrinks to 0, the fixed child stays at 5 and the spacer at its default
             // minimum of 8.
             return HStack(VerticalAlignment::center, 2, {Rectangle(), fixed(5, 5), Spacer()});
         },
         {0.0, 20.0},
         {0 + 2 + 5 + 2 + 8, 20}},
        {"ZStack is its largest child",
         [] {
             // The maximum is taken per axis, width from the second child and height from the
             // first, so the answer matches neither child.
             return ZStack({fixed(10, 40), fixed(30, 20)});
         },
         unspecified,
         {30, 40}},
        {"ZStack sizes by its highest priority",
         [] {
             // Children below the top priority do not count, so the 100 by 100 child is larger
             // than the stack around it.
             return ZStack({fixed(100, 100), fixed(30, 20).layoutPriority(1)});
         },
         unspecified,
         {30, 20}},
        // Fixed frames.
        {"fixed frame ignores the proposal", [] { return fixed(20, 30); }, {5.0, 5.0}, {20, 30}},
        {"fixed width takes the content's height",
         [=] { return text().frame(30, std::nullopt); },
         unspecified,
         {30, 24}},
        {"negative and infinite lengths are dropped",
         [] { return Rectangle().frame(-5, inf); },
         {7.0, 9.0},
         {7, 9}},
        // Padding.
        {"padding adds to the content",
         [] { return fixed(10, 10).padding(3); },
         unspecified,
         {16, 16}},
        {"padding never offers less than nothing",
         [] { return Rectangle().padding(12); },
         {10.0, 30.0},
         {24, 30}},
        {"padding of some edges",
         [] { return Rectangle().padding(Edges::horizontal, 5); },
         {30.0, 30.0},
         {30, 30}},
    };
}

TEST(Sizing, ViewsAnswerProposals) {
    // The temporary table lives until the loop ends, which keeps the references into it valid.
    for (const SizingCase& c : sizingCases()) {
        // Puts the row's name into a failure message; without it, failures of different rows would
        // point at the same two lines.
        SCOPED_TRACE(c.name);
        Size size = measure(c.view(), c.proposal);
        // Tolerates a few units in the last place, for answers such as 80 / 3, and still treats
        // infinity as equal to infinity.
        EXPECT_DOUBLE_EQ(size.width, c.expected.width);
        EXPECT_DOUBLE_EQ(size.height, c.expected.height);
    }
}

// A flexible frame per axis and proposal, around a 50 x 14 child unless the case names another.
TEST(Sizing, FlexibleFrameAxisRules) {
    struct FrameCase {
        std::string name;
        // Rows name just the bounds they set; the others stay absent.
        FlexibleFrame bounds;
        ProposedSize proposal;
        Size expected;
        // A row that ends after its expected size gets this child. It keeps its size whatever it
        // is offered, so an answer other than 50 by 14 comes from the frame.
        std::function<View()> child = [] { return fixed(50, 14); };
    };
    // 55 x 12 on one line; offered less than 55 it wraps into two lines, 24 high.
    auto text = [] { return Text("hello world").font(Font::system(10)); };
    // A maximum of 30 gives 30 although the child is 50 wide. An infinite maximum gives the offer
    // but no less than the child, so an offer of 0 yields 50. A minimum of 26 lifts the child's 14
    // and holds even against an offer of 10. With a minimum width of 100 the text is offered 100
    // instead of 50, so it stays on one line, 12 high.
    const std::vector<FrameCase> cases = {
        {"max infinite takes a finite offer", {.maxWidth = inf}, {170.0, 14.0}, {170, 14}},
        {"max infinite unspecified is the child's",
         {.maxWidth = inf},
         {std::nullopt, 14.0},
         {50, 14}},
        {"max infinite offered infinity is infinite", {.maxWidth = inf}, {inf, 14.0}, {inf, 14}},
        {"max infinite offered zero is the child's", {.maxWidth = inf}, {0.0, 14.0}, {50, 14}},
        {"max caps the offer, the child overflows", {.maxWidth = 30}, {170.0, 14.0}, {30, 14}},
        {"max grows with a larger child", {.maxHeight = inf}, {50.0, 10.0}, {50, 14}},
        {"min raises a small child", {.minHeight = 26}, {50.0, 142.0}, {50, 26}},
        {"min without an offer", {.minHeight = 26}, {50.0, std::nullopt}, {50, 26}},
        {"min beyond the offer overflows", {.minHeight = 26}, {50.0, 10.0}, {50, 26}},
        // The content is offered the proposal kept within whichever bounds are given, so a
        // text that wraps shows which width it was offered.
        {"min alone widens the content's offer",
         {.minWidth = 100},
         {50.0, std::nullopt},
         {100, 12},
         text},
        {"max alone narrows the content's offer",
         {.maxWidth = 30},
         {170.0, std::nullopt},
         {30, 24},
         text},
        {"min and max clamp the offer without the child",
         {.minWidth = 10, .maxWidth = 20},
         {170.0, 14.0},
         {20, 14}},
        {"ideal answers an unspecified offer",
         {.idealWidth = 80, .idealHeight = 5},
         unspecified,
         {80, 5}},
        {"bounds are normalised: max below min becomes min",
         {.minWidth = 40, .maxWidth = 10},
         {5.0, 14.0},
         {40, 14}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The frame goes around the child before measuring, so the proposal reaches the child only
        // after the bounds have adjusted it.
        Size size = measure(c.child().frame(c.bounds), c.proposal);
        EXPECT_DOUBLE_EQ(size.width, c.expected.width);
        EXPECT_DOUBLE_EQ(size.height, c.expected.height);
    }
}

}  // namespace
