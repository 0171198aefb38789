#pragma once

#include "platform/imaging/Bitmap.h"
#include "platform/ui/draw/TreeDump.h"
#include "platform/ui/layout/Builder.h"
#include "platform/ui/layout/Layout.h"
#include "platform/ui/view/Views.h"
#include "tests/support/FixedAdvanceTextMeasurer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace layouttest {

using namespace ui;

inline constexpr double inf = infinity;

// A colour view of fixed size, the usual stand-in for content of known size.
inline View fixed(double width, double height) {
    return View(Color::black()).frame(width, height);
}

// A colour view of fixed height that takes the offered width.
inline View tall(double height) {
    return View(Color::black()).frame(std::nullopt, height);
}

// A bitmap of the given pixel size (its pixels are never read by layout).
inline std::shared_ptr<const imaging::Bitmap> bitmap(int width, int height) {
    auto image = std::make_shared<imaging::Bitmap>();
    image->width = width;
    image->height = height;
    image->stride = width * 4;
    image->pixels.assign(static_cast<std::size_t>(image->stride * height), 0);
    return image;
}

inline const testsupport::FixedAdvanceTextMeasurer& measurer() {
    static const testsupport::FixedAdvanceTextMeasurer instance;
    return instance;
}

// The laid-out tree of `view` on a canvas, in the compact text form.
inline std::string dump(const View& view, Size canvas) {
    return draw::layoutText(layoutTree(view, canvas, Appearance::light, measurer()).root);
}

// The size `view` answers to one proposal.
inline Size measure(const View& view, ProposedSize proposal) {
    engine::BuildContext context{measurer(), Appearance::light, std::nullopt, std::nullopt, {}};
    auto node = engine::buildContent(view, engine::Environment{}, context);
    return node->measure(proposal);
}

// One row of a layout table: a tree, the canvas it is laid out on, and the dump it must give.
struct LayoutCase {
    std::string name;
    std::function<View()> view;
    Size canvas;
    std::string expected;
};

inline void expectLayouts(const std::vector<LayoutCase>& cases) {
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dump(c.view(), c.canvas), c.expected);
    }
}

}  // namespace layouttest
