// Layout is total: any tree, however odd its values, gets finite frames on a finite canvas, and
// draws, hit-tests and dumps without fault. Trees come from a fixed seed, so failures repeat.
#include "platform/ui/draw/LayoutResult.h"
#include "platform/ui/draw/TreeDump.h"
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace layouttest;

// Builds random view trees from one stream of random numbers. Each choice consumes numbers from
// the shared engine, so adding or removing a choice changes the trees that follow, even with the
// same seed. Recursive calls pass a smaller depth, which bounds the size of a tree.
class TreeGenerator {
  public:
    explicit TreeGenerator(std::uint32_t seed) : random_(seed) {}

    // At depth 0 the result is always a leaf; above that it is a leaf one time in three. Otherwise
    // a container is wrapped in up to two modifiers, the last one outermost.
    View view(int depth) {
        if (depth <= 0 || chance(3)) {
            return leaf();
        }
        View content = container(depth);
        int modifiers = pick(3);
        for (int i = 0; i < modifiers; ++i) {
            content = modify(content, depth);
        }
        return content;
    }

  private:
    // Gives 0 to count - 1, and count must be positive because it is a divisor. The standard fixes
    // the engine's output but not that of its distributions, so a plain remainder keeps the
    // numbers the same on every platform. The slight bias does not matter here.
    int pick(int count) { return static_cast<int>(random_() % static_cast<std::uint32_t>(count)); }
    bool chance(int oneIn) { return pick(oneIn) == 0; }

    // Lengths, mostly ordinary, sometimes 0, negative, tiny or not finite.
    double length() {
        static const double odd[] = {0,
                                     -12,
                                     0.001,
                                     1e-9,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN()};
        if (chance(4)) {
            // The argument must match the number of entries in the table above; a larger one would
            // read past its end.
            return odd[pick(7)];
        }
        // Ordinary lengths run from 0 to 399.9 in steps of a tenth, so many exceed the smaller
        // canvases.
        return pick(4000) / 10.0;
    }
    // Half the lengths are absent, which leaves the choice to layout; one in eight is an odd
    // value.
    std::optional<double> maybeLength() {
        if (chance(2)) {
            return std::nullopt;
        }
        return length();
    }

    std::string text() {
        // Covers empty and blank text, blank lines, a word that cannot wrap, combining marks and
        // broken UTF-8. The space before "broken" is needed: b is a hex digit and would otherwise
        // join the escape in front of it.
        static const char* texts[] = {"",
                                      "a",
                                      "hello world",
                                      "a\nb\n\nc",
                                      "  ",
                                      "averyveryveryverylongwordwithoutspaces",
                                      "Olá 🧩 \xCC\x81 e\xCC\x81",
                                      "\xFF\xFE broken"};
        return texts[pick(8)];
    }

    Color color() {
        if (chance(3)) {
            return Color::dynamic([](Appearance appearance) {
                return appearance == Appearance::dark ? RGBA{1, 1, 1, 1} : RGBA{0, 0, 0, 0.5};
            });
        }
        // Blue may be negative, far above 1 or not a number, so colours out of range reach layout
        // and drawing as well.
        return Color::sRGB(pick(2), 0.5, length(), pick(3) / 2.0);
    }

    View leaf() {
        switch (pick(11)) {
            case 0:
                return Text(text());
            case 1:
                return Image::systemName(chance(3) ? "" : "star");
            case 2:
                // The bitmap may be null or have a width or height of 0, which gives an image
                // without a usable aspect ratio.
                return Image(chance(4) ? nullptr : bitmap(pick(50), pick(50)));
            case 3:
                return Image(bitmap(1 + pick(400), 1 + pick(400))).resizable();
            case 4:
                return Rectangle();
            case 5:
                return RoundedRectangle(length(), RoundedCornerStyle::continuous).fill(color());
            case 6:
                return Capsule();
            case 7:
                return View(color());
            case 8:
                return Spacer(maybeLength());
            case 9:
                return Label(text(), chance(2) ? "play.fill" : "");
            default:
                return EmptyView();
        }
    }

    // Gives up to four children. One in six is a view made from an empty optional, as a condition
    // in a view body leaves behind.
    std::vector<View> children(int depth) {
        std::vector<View> list;
        int count = pick(5);
        for (int i = 0; i < count; ++i) {
            list.push_back(chance(6) ? View(std::optional<View>()) : view(depth - 1));
        }
        return list;
    }

    View container(int depth) {
        switch (pick(7)) {
            case 0:
                return HStack(VerticalAlignment(pick(3)), maybeLength(), children(depth));
            case 1:
                return VStack(HorizontalAlignment(pick(3)), maybeLength(), children(depth));
            case 2:
                return ZStack(Alignment{HorizontalAlignment(pick(3)), VerticalAlignment(pick(3))},
                              children(depth));
            case 3:
                return Group(children(depth));
            case 4:
                return Link("x://" + std::to_string(pick(100)), view(depth - 1));
            case 5: {
                // The inner tree is built here and captured by value because the closure runs
                // during layout. Generating it inside would draw random numbers at that time, and
                // one tree would differ between canvases and appearances.
                View inner = view(depth - 1);
                return GeometryReader([inner](const GeometryProxy& proxy) {
                    return inner.frame(proxy.size.width / 2, std::nullopt);
                });
            }
            default:
                return ForEach(children(depth), [](const View& child) { return child.padding(1); });
        }
    }

    // The alignment is drawn before the switch, so it consumes two numbers even for modifiers that
    // ignore it. Backgrounds, overlays and container backgrounds get a whole tree of their own,
    // one level less deep.
    View modify(const View& content, int depth) {
        Alignment alignment{HorizontalAlignment(pick(3)), VerticalAlignment(pick(3))};
        switch (pick(15)) {
            case 0:
                return content.frame(maybeLength(), maybeLength(), alignment);
            case 1:
                // The six lengths are drawn independently, so a minimum can exceed its maximum.
                return content.frame(FlexibleFrame{maybeLength(), maybeLength(), maybeLength(),
                                                   maybeLength(), maybeLength(), maybeLength(),
                                                   alignment});
            case 2:
                return content.padding(EdgeInsets{length(), length(), length(), length()});
            case 3:
                return content.background(view(depth - 1), alignment);
            case 4:
                return content.overlay(view(depth - 1), alignment);
            case 5:
                return chance(2) ? content.clipped()
                                 : content.clipShape(RoundedRectangle(length()));
            case 6:
                return content.font(Font::system(pick(30), FontWeight(100 * (1 + pick(9)))));
            case 7:
                // Limits run from -1 to 3, so zero and a negative count are tried too.
                return content.lineLimit(chance(3) ? std::nullopt
                                                   : std::optional<int>(pick(5) - 1));
            case 8:
                return content.tracking(length());
            case 9:
                return content.opacity(length() / 100);
            case 10:
                return content.layoutPriority(length());
            case 11:
                return content.aspectRatio(maybeLength(),
                                           chance(2) ? ContentMode::fit : ContentMode::fill);
            case 12:
                return content.foregroundStyle(color());
            case 13:
                return content.widgetURL("x://widget");
            default:
                return content.containerBackground(view(depth - 1));
        }
    }

    std::mt19937 random_;
};

bool finite(const Rect& rect) {
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

// Counts the views it visits. A failed assertion returns from this call only: the subtree below a
// bad frame is skipped, while its siblings are still checked.
void expectFiniteFrames(const PlacedView& view, int& checked) {
    ++checked;
    ASSERT_TRUE(finite(view.frame)) << draw::layoutText(view);
    for (const PlacedView& child : view.children) {
        expectFiniteFrames(child, checked);
    }
}

TEST(RandomTrees, LayOutDrawAndDumpWithFiniteFrames) {
    // Includes an empty canvas and a very wide one only 3 points high, where little or nothing
    // fits.
    const Size canvases[] = {{0, 0}, {1, 1}, {170, 170}, {364, 170}, {364, 382}, {10000, 3}};
    TreeGenerator generator(20240611);
    int checked = 0;
    for (int i = 0; i < 300; ++i) {
        View tree = generator.view(5);
        for (Size canvas : canvases) {
            for (Appearance appearance : {Appearance::light, Appearance::dark}) {
                SCOPED_TRACE(testing::Message()
                             << "tree " << i << " on " << canvas.width << " x " << canvas.height);
                LayoutResult result = layout(tree, canvas, appearance, measurer());
                expectFiniteFrames(result.tree.root, checked);
                if (result.tree.containerBackground) {
                    expectFiniteFrames(*result.tree.containerBackground, checked);
                }
                for (const draw::Command& command : result.displayList.commands) {
                    std::visit(
                        [](const auto& item) {
                            // Commands without a frame compile to an empty body here, so a new
                            // kind of command is checked as soon as it has one.
                            if constexpr (requires { item.frame; }) {
                                EXPECT_TRUE(finite(item.frame));
                            }
                        },
                        command);
                }
                // The answer depends on the tree and is ignored; the call only has to return
                // without fault.
                result.hitTest({canvas.width / 2, canvas.height / 2});
                EXPECT_FALSE(result.json("systemMedium").empty());
            }
        }
    }
    // There are 300 * 6 * 2 = 3600 layouts, so this asks for about three views per layout on
    // average.
    EXPECT_GT(checked, 10000);  // the generator makes trees of some size, not only leaves
}

}  // namespace
