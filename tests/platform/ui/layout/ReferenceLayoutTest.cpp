// The published layout examples: small trees and the frames the platform gives them.
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace layouttest;

// The card: a 4-point stripe over padded content pinned to the top-leading corner.
View card(const View& content) {
    // The stripe takes 4 points and the flexible frame the rest, 166 on a canvas of 170. Content
    // of 50 by 20 becomes 74 by 44 with its padding and stays in the corner. Content 200 high
    // needs 224, so the frame grows, the card reaches 228 and the canvas centres it at (170 - 228)
    // / 2 = -29. The corner alignment does not help then, as the frame has no spare height.
    return VStack(HorizontalAlignment::center, 0,
                  {Rectangle().frame(std::nullopt, 4),
                   content.padding(12).frame(FlexibleFrame{
                       .maxWidth = inf, .maxHeight = inf, .alignment = Alignment::topLeading})});
}

// A player bar under a picture; `controls` are the bar's children.
View media(std::vector<View> controls) {
    // The bar is fixed at 44 points, which leaves 126 of 170 for the picture. The line on top is
    // an overlay and so adds no height. Without controls the bar is only its side padding, 20
    // wide, and the outer stack centres it at 75.
    return VStack(HorizontalAlignment::center, 0,
                  {View(Color::black()).frame(FlexibleFrame{.maxWidth = inf, .maxHeight = inf}),
                   HStack(VerticalAlignment::center, 4, std::move(controls))
                       .padding(Edges::horizontal, 10)
                       .frame(std::nullopt, 44)
                       .overlay(Rectangle().frame(std::nullopt, 2), Alignment::top)});
}

// A geometry reader takes all the space it is offered, so the fixed height has to be set outside
// it. The fraction is captured by value because the closure runs later, during layout.
View progress(double fraction) {
    return GeometryReader([fraction](const GeometryProxy& geometry) {
               // Clamping comes before the multiplication, so -0.2 gives a bar of width 0 and 1.7
               // one of the full 146, never a negative or overflowing width. A quarter gives 36.5.
               double f = std::clamp(fraction, 0.0, 1.0);
               return View(
                   ZStack(Alignment::leading,
                          {Rectangle(), Rectangle().frame(f * geometry.size.width, std::nullopt)}));
           })
        .frame(std::nullopt, 3);
}

// The image is scaled until it covers the square: 300 by 200 becomes 60 by 40 and is centred at x
// = -10. The clip comes after the frame and so cuts at 40 by 40; placed before it, the clip would
// follow the larger image.
View filledSquare(int width, int height) {
    return Image(bitmap(width, height))
        .resizable()
        .aspectRatio(std::nullopt, ContentMode::fill)
        .frame(40, 40)
        .clipShape(RoundedRectangle(6, RoundedCornerStyle::continuous));
}

// Compares a row that is present but 0 high with one that is absent. The first gives 20 + 6 + 0 +
// 6 + 14 = 46, the second 20 + 6 + 14 = 40, because only a present child gets spacing.
View column(bool withMiddleRow) {
    return VStack(
        HorizontalAlignment::leading, 6,
        {tall(20), withMiddleRow ? std::optional<View>(HStack({Spacer(0)})) : std::nullopt,
         tall(14)});
}

// Each row holds a name, a function that builds the tree, the canvas and the expected dump. A dump
// line gives x, y, width and height in canvas coordinates, not relative to the parent, and two
// spaces of indentation per level.
std::vector<LayoutCase> referenceCases() {
    return {
        {"card with flexible content",
         [] { return card(Color::clear()); },
         {170, 170},
         "VStack 0 0 170 170\n"
         "  frame 0 0 170 4\n"
         "    Rectangle 0 0 170 4\n"
         "  flexibleFrame 0 4 170 166\n"
         "    padding 0 4 170 166\n"
         "      Color 12 16 146 142\n"},
        {"card with small content",
         [] { return card(fixed(50, 20)); },
         {364, 170},
         "VStack 0 0 364 170\n"
         "  frame 0 0 364 4\n"
         "    Rectangle 0 0 364 4\n"
         "  flexibleFrame 0 4 364 166\n"
         "    padding 0 4 74 44\n"
         "      frame 12 16 50 20\n"
         "        Color 12 16 50 20\n"},
        {"card with content too tall grows and is centred",
         [] { return card(fixed(146, 200)); },
         {170, 170},
         "VStack 0 -29 170 228\n"
         "  frame 0 -29 170 4\n"
         "    Rectangle 0 -29 170 4\n"
         "  flexibleFrame 0 -25 170 224\n"
         "    padding 0 -25 170 224\n"
         "      frame 12 -13 146 200\n"
         "        Color 12 -13 146 200\n"},
        {"less flexible child first, the other takes its minimum",
         [] {
             // The first child can grow by 100 at most and the second without limit, so the first
             // is sized first and takes its half of 150, which is 75. The second is left 75 but
             // insists on 100. The row of 175 is centred in 150 and starts at -12.5.
             return HStack(VerticalAlignment::center, 0,
                           {View(Color::black()).frame(FlexibleFrame{.maxWidth = 100}),
                            View(Color::white()).frame(FlexibleFrame{.minWidth = 100})})
                 .frame(150, 100);
         },
         {150, 100},
         "frame 0 0 150 100\n"
         "  HStack -12.5 0 175 100\n"
         "    flexibleFrame -12.5 0 75 100\n"
         "      Color -12.5 0 75 100\n"
         "    flexibleFrame 62.5 0 100 100\n"
         "      Color 62.5 0 100 100\n"},
        {"fixed child then two colours share the rest",
         [] {
             // After the fixed 30 and two gaps of 8, 154 points remain and each colour gets 77.
             return HStack(
                 VerticalAlignment::center, 8,
                 {View(Color::black()).frame(30, std::nullopt), Color::black(), Color::white()});
         },
         {200, 50},
         "HStack 0 0 200 50\n"
         "  frame 0 0 30 50\n"
         "    Color 0 0 30 50\n"
         "  Color 38 0 77 50\n"
         "  Color 123 0 77 50\n"},
        {"higher priority sized first",
         [] {
             // The child with priority 1 is sized before its sibling although it comes second in
             // the row. It takes its maximum of 50 and leaves 150.
             return HStack(
                 VerticalAlignment::center, 0,
                 {Color::black(),
                  View(Color::white()).frame(FlexibleFrame{.maxWidth = 50}).layoutPriority(1)});
         },
         {200, 40},
         "HStack 0 0 200 40\n"
         "  Color 0 0 150 40\n"
         "  flexibleFrame 150 0 50 40\n"
         "    Color 150 0 50 40\n"},
        {"header row: spacer takes the free width",
         [] {
             // The spacer gets 146 - 20 - 50 - 30 = 46 less three gaps of 6, which is 28. A spacer
             // has no height in a row, so it sits on the centre line at y = 10.
             return HStack(VerticalAlignment::center, 6,
                           {fixed(20, 20), fixed(50, 11), Spacer(0), fixed(30, 15)});
         },
         {146, 20},
         "HStack 0 0 146 20\n"
         "  frame 0 0 20 20\n"
         "    Color 0 0 20 20\n"
         "  frame 26 4.5 50 11\n"
         "    Color 26 4.5 50 11\n"
         "  Spacer 82 10 28 0\n"
         "  frame 116 2.5 30 15\n"
         "    Color 116 2.5 30 15\n"},
        {"default spacer keeps its minimum and the stack overflows",
         [] {
             // A spacer without a given length keeps at least 8 points. The row needs 100 + 8 + 60
             // = 168, which is 18 more than the frame, and spills 9 on either side.
             return HStack(VerticalAlignment::center, 0,
                           {View(Color::black()).frame(100, std::nullopt), Spacer(),
                            View(Color::black()).frame(60, std::nullopt)})
                 .frame(150, 10);
         },
         {150, 10},
         "frame 0 0 150 10\n"
         "  HStack -9 0 168 10\n"
         "    frame -9 0 100 10\n"
         "      Color -9 0 100 10\n"
         "    Spacer 91 5 8 0\n"
         "    frame 99 0 60 10\n"
         "      Color 99 0 60 10\n"},
        {"vertical spacer between rows",
         [] {
             // The same sum downwards: 142 - 50 for the rows and - 24 for three gaps leaves the
             // spacer 68.
             return VStack(HorizontalAlignment::leading, 8,
                           {fixed(146, 20), Spacer(0), fixed(90, 16), fixed(120, 14)});
         },
         {146, 142},
         "VStack 0 0 146 142\n"
         "  frame 0 0 146 20\n"
         "    Color 0 0 146 20\n"
         "  Spacer 0 28 0 68\n"
         "  frame 0 104 90 16\n"
         "    Color 0 104 90 16\n"
         "  frame 0 128 120 14\n"
         "    Color 0 128 120 14\n"},
        {"a row that measures 0 still gets spacing",
         [] { return column(true); },
         {146, 46},
         "VStack 0 0 146 46\n"
         "  frame 0 0 146 20\n"
         "    Color 0 0 146 20\n"
         "  HStack 0 26 146 0\n"
         "    Spacer 0 26 146 0\n"
         "  frame 0 32 146 14\n"
         "    Color 0 32 146 14\n"},
        {"an absent row adds no spacing",
         [] { return column(false); },
         {146, 40},
         "VStack 0 0 146 40\n"
         "  frame 0 0 146 20\n"
         "    Color 0 0 146 20\n"
         "  frame 0 26 146 14\n"
         "    Color 0 26 146 14\n"},
        {"progress bar a quarter full",
         [] { return progress(0.25); },
         {146, 3},
         "frame 0 0 146 3\n"
         "  GeometryReader 0 0 146 3\n"
         "    ZStack 0 0 146 3\n"
         "      Rectangle 0 0 146 3\n"
         "      frame 0 0 36.5 3\n"
         "        Rectangle 0 0 36.5 3\n"},
        {"progress below 0 is empty",
         [] { return progress(-0.2); },
         {146, 3},
         "frame 0 0 146 3\n"
         "  GeometryReader 0 0 146 3\n"
         "    ZStack 0 0 146 3\n"
         "      Rectangle 0 0 146 3\n"
         "      frame 0 0 0 3\n"
         "        Rectangle 0 0 0 3\n"},
        {"progress above 1 is full",
         [] { return progress(1.7); },
         {146, 3},
         "frame 0 0 146 3\n"
         "  GeometryReader 0 0 146 3\n"
         "    ZStack 0 0 146 3\n"
         "      Rectangle 0 0 146 3\n"
         "      frame 0 0 146 3\n"
         "        Rectangle 0 0 146 3\n"},
        {"buttons share the row",
         [] {
             auto button = [] {
                 // The flexible frame widens the button without stretching the icon, which is
                 // centred in it. Each button gets (146 - 12) / 3 = 44.667, and the first icon
                 // starts at (44.667 - 14) / 2 = 15.333.
                 return fixed(14, 14).frame(FlexibleFrame{.maxWidth = inf, .minHeight = 26});
             };
             return HStack(VerticalAlignment::center, 6, {button(), button(), button()});
         },
         {146, 26},
         "HStack 0 0 146 26\n"
         "  flexibleFrame 0 0 44.667 26\n"
         "    frame 15.333 6 14 14\n"
         "      Color 15.333 6 14 14\n"
         "  flexibleFrame 50.667 0 44.667 26\n"
         "    frame 66 6 14 14\n"
         "      Color 66 6 14 14\n"
         "  flexibleFrame 101.333 0 44.667 26\n"
         "    frame 116.667 6 14 14\n"
         "      Color 116.667 6 14 14\n"},
        {"landscape image fills a square",
         [] { return filledSquare(300, 200); },
         {40, 40},
         "clipShape 0 0 40 40\n"
         "  frame 0 0 40 40\n"
         "    aspectRatio -10 0 60 40\n"
         "      Image -10 0 60 40\n"},
        {"portrait image fills a square",
         [] { return filledSquare(200, 300); },
         {40, 40},
         "clipShape 0 0 40 40\n"
         "  frame 0 0 40 40\n"
         "    aspectRatio 0 -10 40 60\n"
         "      Image 0 -10 40 60\n"},
        {"badge with a rounded background",
         [] {
             // Each padding is a view of its own, and the later one is outside. The horizontal one
             // makes 50 by 11, the vertical one 50 by 15. The background takes the size of what it
             // stands behind and does not affect layout.
             return fixed(40, 11)
                 .padding(Edges::horizontal, 5)
                 .padding(Edges::vertical, 2)
                 .background(RoundedRectangle(3));
         },
         {50, 15},
         "background 0 0 50 15\n"
         "  RoundedRectangle (background) 0 0 50 15\n"
         "  padding 0 0 50 15\n"
         "    padding 0 2 50 11\n"
         "      frame 5 2 40 11\n"
         "        Color 5 2 40 11\n"},
        {"media bar with controls spread by spacers",
         [] {
             // Inside the side padding there are 150 points. The controls take 60 and the three
             // gaps 12, so each spacer gets half of the remaining 78.
             return media({fixed(32, 32), Spacer(0), fixed(28, 28), Spacer(0)});
         },
         {170, 170},
         "VStack 0 0 170 170\n"
         "  flexibleFrame 0 0 170 126\n"
         "    Color 0 0 170 126\n"
         "  overlay 0 126 170 44\n"
         "    frame 0 126 170 44\n"
         "      padding 0 132 170 32\n"
         "        HStack 10 132 150 32\n"
         "          frame 10 132 32 32\n"
         "            Color 10 132 32 32\n"
         "          Spacer 46 148 39 0\n"
         "          frame 89 134 28 28\n"
         "            Color 89 134 28 28\n"
         "          Spacer 121 148 39 0\n"
         "    frame (overlay) 0 126 170 2\n"
         "      Rectangle 0 126 170 2\n"},
        {"media bar without controls shrinks to its padding",
         [] { return media({ForEach(std::vector<int>{}, [](int) { return fixed(28, 28); })}); },
         {170, 170},
         "VStack 0 0 170 170\n"
         "  flexibleFrame 0 0 170 126\n"
         "    Color 0 0 170 126\n"
         "  overlay 75 126 20 44\n"
         "    frame 75 126 20 44\n"
         "      padding 75 148 20 0\n"
         "        HStack 85 148 0 0\n"
         "    frame (overlay) 75 126 20 2\n"
         "      Rectangle 75 126 20 2\n"},
        {"artwork beside a column that fills the height",
         [] {
             // The square and the gap leave 210 points of width for the column. Its spacer starts
             // at 28 because the default spacing adds 8 below the 20-point row, and it fills the
             // remaining 114.
             return HStack(VerticalAlignment::top, 12,
                           {fixed(118, 118), VStack({tall(20), Spacer(0)})});
         },
         {340, 142},
         "HStack 0 0 340 142\n"
         "  frame 0 0 118 118\n"
         "    Color 0 0 118 118\n"
         "  VStack 130 0 210 142\n"
         "    frame 130 0 210 20\n"
         "      Color 130 0 210 20\n"
         "    Spacer 235 28 0 114\n"},
        {"overflowing stack in a top-leading frame spills at the bottom",
         [] {
             // The rows and their gap need 210 points in a frame of 150. The frame keeps its size
             // and the alignment pins the top, so all 60 extra points fall below.
             return VStack(HorizontalAlignment::center, 10, {tall(100), tall(100)})
                 .frame(170, 150, Alignment::topLeading);
         },
         {170, 150},
         "frame 0 0 170 150\n"
         "  VStack 0 0 170 210\n"
         "    frame 0 0 170 100\n"
         "      Color 0 0 170 100\n"
         "    frame 0 110 170 100\n"
         "      Color 0 110 170 100\n"},
        {"overflowing stack in a centred frame spills at both ends",
         [] {
             // With the default centre alignment the excess is split, and the stack starts at (150
             // - 210) / 2 = -30.
             return VStack(HorizontalAlignment::center, 10, {tall(100), tall(100)}).frame(170, 150);
         },
         {170, 150},
         "frame 0 0 170 150\n"
         "  VStack 0 -30 170 210\n"
         "    frame 0 -30 170 100\n"
         "      Color 0 -30 170 100\n"
         "    frame 0 80 170 100\n"
         "      Color 0 80 170 100\n"},
        {"flexible frame grows with an overflowing stack",
         [] {
             // Unlike the fixed frame, this one grows to 210 with its content, so its own
             // alignment has nothing left to place. The canvas then centres the whole frame, which
             // gives -30 despite the top-leading alignment.
             return VStack(HorizontalAlignment::center, 10, {tall(100), tall(100)})
                 .frame(FlexibleFrame{
                     .maxWidth = inf, .maxHeight = inf, .alignment = Alignment::topLeading});
         },
         {170, 150},
         "flexibleFrame 0 -30 170 210\n"
         "  VStack 0 -30 170 210\n"
         "    frame 0 -30 170 100\n"
         "      Color 0 -30 170 100\n"
         "    frame 0 80 170 100\n"
         "      Color 0 80 170 100\n"},
    };
}

TEST(ReferenceLayout, PublishedExamplesGiveTheirFrames) {
    // A mismatch is reported under the name of its row and the remaining rows still run.
    expectLayouts(referenceCases());
}

}  // namespace
