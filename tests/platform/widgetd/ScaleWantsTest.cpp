/*
 * Checks the record of who wants widget pictures at which scales. A want joins a wanter, a widget
 * id and a scale, and an empty id means every widget. The tests start from one shared set of
 * wants, change it, and read the merged scales back for each widget.
 */
#include "platform/widgetd/ScaleWants.h"

#include <gtest/gtest.h>

namespace widgetd {
namespace {

// Two windows on monitors of scales 1 and 3, the page at 2 for every widget, a bus client at 3.
ScaleWants desktopPageAndClient() {
    ScaleWants wants;
    wants.add("desktop", "a", 1);
    wants.add("desktop", "b", 3);
    wants.add("page", "", 2);
    wants.add("bus :1.7", "a", 3);
    return wants;
}

TEST(ScaleWants, EachWidgetGetsItsOwnWantsAndTheEveryWidgetOnes) {
    ScaleWants wants = desktopPageAndClient();
    EXPECT_EQ(wants.scalesFor("a"), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(wants.scalesFor("b"), (std::set<int>{2, 3}));
    // An id with no wants of its own still gets the page's scale 2.
    EXPECT_EQ(wants.scalesFor("placed-later"), (std::set<int>{2}));
    EXPECT_EQ(ScaleWants().scalesFor("a"), (std::set<int>{}));
}

TEST(ScaleWants, DroppingEndsOnlyTheWantsNamed) {
    struct Case {
        const char* what;
        void (*change)(ScaleWants&);
        std::set<int> a;
        std::set<int> b;
    };
    // When the bus client leaves, "a" loses scale 3, which nobody else wanted for it, while "b"
    // keeps its 3 from the desktop.
    const Case cases[] = {
        {"a window moves to a monitor of scale 2",
         [](ScaleWants& w) {
             w.drop("desktop", "a");
             w.add("desktop", "a", 2);
         },
         {2, 3},
         {2, 3}},
        {"the page closes, its every-widget want alone",
         [](ScaleWants& w) { w.drop("page", ""); },
         {1, 3},
         {3}},
        {"the bus client leaves", [](ScaleWants& w) { w.dropWanter("bus :1.7"); }, {1, 2}, {2, 3}},
        {"the desktop front closes", [](ScaleWants& w) { w.dropWanter("desktop"); }, {2, 3}, {2}},
        {"widget a is removed", [](ScaleWants& w) { w.forgetWidget("a"); }, {2}, {2, 3}},
        // An empty id is no widget: the every-widget wants stay.
        {"forgetting the empty id", [](ScaleWants& w) { w.forgetWidget(""); }, {1, 2, 3}, {2, 3}},
    };
    for (const auto& c : cases) {
        // A fresh set for each case, so no change carries over to the next.
        ScaleWants wants = desktopPageAndClient();
        c.change(wants);
        EXPECT_EQ(wants.scalesFor("a"), c.a) << c.what;
        EXPECT_EQ(wants.scalesFor("b"), c.b) << c.what;
    }
}

}  // namespace
}  // namespace widgetd
