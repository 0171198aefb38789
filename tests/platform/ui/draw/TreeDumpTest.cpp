/*
 * Checks the compact text dump of a laid-out tree against the JSON form of the same tree, and the
 * number format they are compared in. The helpers rebuild the text dump from JSON alone: lineOf
 * writes one node and appendLines walks the children in order. If both forms agree, the rebuilt
 * string equals what layoutText gives, down to indentation and line ends. The remaining tests fix
 * how empty views and unusual lengths are written.
 */
#include "platform/ui/draw/TreeDump.h"
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace layouttest;
using Json = nlohmann::ordered_json;

// One line of either form: the view's name, its role mark and its frame as the text writes it.
std::string lineOf(const Json& node, int depth) {
    std::string line(static_cast<std::size_t>(depth) * 2, ' ');
    // Every modifier shares the type "modifier" in the JSON and has its own name under another
    // key, while the text form writes that name directly.
    line += node["type"] == "modifier" ? node["modifier"].get<std::string>()
                                       : node["type"].get<std::string>();
    // The role marks a background or overlay subtree at its outermost view, as in "frame
    // (overlay)".
    if (node.contains("role")) {
        line += " (" + node["role"].get<std::string>() + ")";
    }
    for (const Json& length : node["frame"]) {
        line += ' ' + draw::textLength(length.get<double>());
    }
    return line + '\n';
}

// Visits a node before its children, which is the order of the text dump, with two more spaces for
// each level.
void appendLines(const Json& node, int depth, std::string& out) {
    out += lineOf(node, depth);
    // Leaves have no "children" key, so an empty array stands in and ends the recursion.
    for (const Json& child : node.value("children", Json::array())) {
        appendLines(child, depth + 1, out);
    }
}

// The two forms must never drift apart: a golden text dump and the JSON a tool reads describe
// the same views by the same names, in the same order, with the same frames.
TEST(TreeDump, TextAndJSONDescribeTheSameViews) {
    // The EmptyView in the row must be missing from both forms: the text leaves it out and
    // appendLines filters nothing, so a JSON entry for it would add a line.
    View tree =
        ZStack({VStack(HorizontalAlignment::leading, 4,
                       {HStack({Label("Tocar", "play.fill"), Spacer(), EmptyView()}),
                        Link("x://a", Text("um link").lineLimit(1)),
                        Image(bitmap(30, 20))
                            .resizable()
                            .aspectRatio(std::nullopt, ContentMode::fill)
                            .frame(10, 10)
                            .clipped(),
                        Capsule().frame(FlexibleFrame{.maxWidth = inf}).frame(std::nullopt, 3),
                        GeometryReader([](const GeometryProxy&) {
                            return View(Rectangle());
                        }).frame(std::nullopt, 2),
                        Text("emblema")
                            .padding(2)
                            .background(Color::black(), RoundedRectangle(3))
                            .overlay(Rectangle().frame(std::nullopt, 1), Alignment::top)
                            .clipShape(RoundedRectangle(4, RoundedCornerStyle::continuous))}),
                Color::clear()});
    LaidOutTree laidOut = layoutTree(tree, {120, 90}, Appearance::light, measurer());

    std::string fromJSON;
    appendLines(draw::layoutJSON(laidOut, "systemSmall")["root"], 0, fromJSON);
    EXPECT_EQ(draw::layoutText(laidOut.root), fromJSON);
    // Every kind of view and modifier appears, so a name missing from one form shows above.
    for (const char* name : {"ZStack",        "VStack",
                             "HStack",        "Label",
                             "Image",         "Text",
                             "Spacer",        "Link",
                             "aspectRatio",   "frame",
                             "clipped",       "Capsule",
                             "flexibleFrame", "GeometryReader",
                             "Rectangle",     "padding",
                             "background",    "RoundedRectangle (background)",
                             "overlay",       "frame (overlay)",
                             "clipShape",     "Color"}) {
        // The space after the name marks its end, since the frame's numbers or a role follow it.
        // The list has to grow with new kinds of view, and the tree above with it.
        EXPECT_NE(fromJSON.find(std::string(name) + ' '), std::string::npos) << name;
    }
}

// The text form of a lone empty view has no lines at all, but the JSON still has a root object
// that names it.
TEST(TreeDump, EmptyViewsAreLeftOutOfTheText) {
    LaidOutTree empty = layoutTree(EmptyView(), {10, 10}, Appearance::light, measurer());
    EXPECT_EQ(draw::layoutText(empty.root), "");
    EXPECT_EQ(draw::layoutJSON(empty, "systemSmall")["root"]["type"], "EmptyView");
}

// Lengths are rounded to three decimals and lose trailing zeros. A value that rounds to zero from
// below, such as -0.0004, must not come out as "-0", or dumps would differ over noise.
TEST(TreeDump, TextLengthsAreShortAndStable) {
    struct Case {
        double length;
        const char* text;
    };
    for (Case c : {Case{170, "170"}, Case{12.5, "12.5"}, Case{1.0 / 3, "0.333"},
                   Case{2.0 / 3, "0.667"}, Case{-0.0004, "0"}, Case{-0.0, "0"},
                   Case{-12.25, "-12.25"}, Case{infinity, "inf"}, Case{-infinity, "-inf"}}) {
        EXPECT_EQ(draw::textLength(c.length), c.text) << c.length;
    }
}

}  // namespace
