#include "platform/ui/draw/HitTest.h"
#include "platform/ui/draw/LayoutResult.h"
#include "tests/platform/ui/layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace layouttest;

TEST(HitTest, TheInnermostOrTopmostLinkTakesTheClick) {
    // A 100 x 100 card with its own URL: a link over its top half holding a smaller link, a
    // link at the bottom cut in half by a clip, and an overlay link drawn over the top half.
    View tree =
        VStack(HorizontalAlignment::leading, 0,
               {Link("x://top", ZStack(Alignment::topLeading, {View(Color::black()).frame(100, 50),
                                                               Link("x://inner", fixed(20, 20))})),
                Link("x://clipped", fixed(100, 50)).frame(50, 50, Alignment::leading).clipped()})
            .overlay(Link("x://overlay", fixed(10, 10)), Alignment::topTrailing)
            .widgetURL("x://widget");
    LayoutResult result = layout(tree, {100, 100}, Appearance::light, measurer());

    struct Case {
        Point point;
        std::optional<std::string> url;
    };
    const std::vector<Case> cases = {
        {{5, 5}, "x://inner"},  // inside both links: the inner one
        {{19.9, 19.9}, "x://inner"},
        {{20, 20}, "x://top"},  // edges are half-open: the inner link ends at 20
        {{50, 40}, "x://top"},
        {{95, 5}, "x://overlay"},  // drawn after the top link, so above it
        {{25, 75}, "x://clipped"},
        {{75, 75}, "x://widget"},  // the clipped link's hidden half takes no clicks
        {{-1, 50}, "x://widget"},  // outside every link (even outside the canvas)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(result.hitTest(c.point), c.url);
    }
}

TEST(HitTest, NothingWithoutLinksOrWidgetURL) {
    LayoutResult result = layout(fixed(10, 10), {10, 10}, Appearance::light, measurer());
    EXPECT_EQ(result.hitTest({5, 5}), std::nullopt);
}

TEST(HitTest, LinksOutsideTheCanvasTakeNoClicks) {
    // A link pushed off the canvas by an overflowing stack keeps only its visible part.
    View tree =
        VStack(HorizontalAlignment::center, 0, {fixed(10, 10), Link("x://low", fixed(10, 10))});
    LayoutResult result = layout(tree, {10, 10}, Appearance::light, measurer());
    EXPECT_EQ(result.hitTest({5, 7}), "x://low");      // the link's visible top half
    EXPECT_EQ(result.hitTest({5, 12}), std::nullopt);  // below the canvas
}

}  // namespace
