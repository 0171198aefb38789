/*
 * Checks the JSON description of a laid-out tree, the form meant for tools. The first test places
 * one tree by hand-checkable numbers and compares the whole document, so a missing, extra or
 * renamed key fails it. The second feeds in text that is not valid UTF-8 and parses the written
 * result back. Colours are resolved at layout time, so the appearance passed to layoutTree decides
 * the values in the JSON.
 */
#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/draw/TreeDump.h"
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace layouttest;

// One small tree with every kind of node that carries data, in the dark appearance.
TEST(LayoutJSON, DescribesEveryNodeWithResolvedColours) {
    // The two branches differ so that a wrong appearance shows. In the dark, 0.2, 0.4 and 0.6 of
    // 255 are 51, 102 and 153, written as #336699.
    Color accent = Color::dynamic([](Appearance appearance) {
        return appearance == Appearance::dark ? RGBA{0.2, 0.4, 0.6, 1} : RGBA{1, 1, 1, 1};
    });
    // Padding leaves 56 points of height. The first four children take 12 + 12 + 2 + 4 = 30 and
    // the four gaps 16, so the spacer gets 10. The padded stack is 24 wide and is centred in 40,
    // hence x = 8.
    View tree =
        VStack(HorizontalAlignment::leading, 4,
               {Text("Olá mundo")
                    .font(Font::system(10, FontWeight::semibold))
                    .foregroundStyle(Color::sRGB(1, 0, 0))
                    .opacity(0.5)
                    .lineLimit(1),
                Link("x://a", Image::systemName("star").font(Font::system(10))),
                Image(bitmap(3, 2)).clipShape(Capsule()),
                Capsule()
                    .fill(Color::black().opacity(0.5))
                    .frame(10, 4)
                    .background(accent, RoundedRectangle(3, RoundedCornerStyle::continuous)),
                Spacer(0)})
            .padding(2)
            .widgetURL("x://w")
            .containerBackground(Color::white());
    LaidOutTree laidOut = layoutTree(tree, {40, 60}, Appearance::dark, measurer());

    // An ordered_json object keeps its keys in insertion order and compares them in that order, so
    // the key order written here matters too. Whole numbers such as 40 still equal 40.0. The
    // capsule radii are half the shorter side: 1 for 3 by 2 and 2 for 10 by 4.
    auto expected = nlohmann::ordered_json::parse(R"({
      "family": "systemSmall", "size": [40, 60], "appearance": "dark", "widgetURL": "x://w",
      "containerBackground": {"type": "Color", "frame": [0, 0, 40, 60],
                              "fill": "#FFFFFF", "opacity": 1, "cornerRadius": 0},
      "root": {"type": "modifier", "modifier": "padding", "frame": [8, 0, 24, 60], "children": [
        {"type": "VStack", "frame": [10, 2, 20, 56], "children": [
          {"type": "Text", "frame": [10, 2, 20, 12], "text": "Olá mundo",
           "font": {"size": 10, "weight": "semibold"}, "color": "#FF0000", "opacity": 0.5,
           "lineLimit": 1, "lines": 1, "truncated": true},
          {"type": "Link", "frame": [10, 18, 12, 12], "url": "x://a", "children": [
            {"type": "Image", "frame": [10, 18, 12, 12], "systemName": "star",
             "font": {"size": 10, "weight": "regular"}, "color": "#FFFFFF", "opacity": 0.85}]},
          {"type": "modifier", "modifier": "clipShape", "frame": [10, 34, 3, 2],
           "shape": "Capsule", "cornerRadius": 1, "children": [
            {"type": "Image", "frame": [10, 34, 3, 2], "imageSize": [3, 2]}]},
          {"type": "modifier", "modifier": "background", "frame": [10, 40, 10, 4], "children": [
            {"type": "RoundedRectangle", "role": "background", "frame": [10, 40, 10, 4],
             "fill": "#336699", "opacity": 1, "cornerRadius": 3},
            {"type": "modifier", "modifier": "frame", "frame": [10, 40, 10, 4], "children": [
              {"type": "Capsule", "frame": [10, 40, 10, 4],
               "fill": "#000000", "opacity": 0.5, "cornerRadius": 2}]}]},
          {"type": "Spacer", "frame": [10, 48, 0, 10]}]}]}
    })");
    EXPECT_EQ(draw::layoutJSON(laidOut, "systemSmall"), expected);
}

// The byte 0xFF cannot occur in UTF-8, and the library's default dump throws on such input. The
// writer has to replace the byte, or one bad string would lose the whole document.
TEST(LayoutJSON, TextIsWrittenEvenWhenItIsNotUTF8) {
    LaidOutTree laidOut = layoutTree(Text("a\xFF"), {10, 10}, Appearance::light, measurer());
    std::string text = draw::layoutJSONText(laidOut, "systemSmall");
    auto parsed = nlohmann::json::parse(text);
    EXPECT_EQ(parsed["root"]["text"], "a\xEF\xBF\xBD");  // a replacement character
    // An unset URL leaves its key out altogether, rather than writing null or an empty string.
    EXPECT_FALSE(parsed.contains("widgetURL"));
    EXPECT_EQ(parsed["appearance"], "light");
}

}  // namespace
