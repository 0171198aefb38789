// The space-sharing arithmetic of stacks, without views.
#include "platform/ui/layout/StackDistribution.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using ui::StackChild;

// Checks how a stack's length is divided among children described by just a minimum, a maximum, a
// priority and a spacer flag. Small helpers build the children, and the tests pass them to
// ui::distributeStackSpace. Higher priorities are sized first while the minimums of lower ones are
// held back; within a priority the less flexible child goes first and is offered an equal share of
// what remains. The first test leaves the children's answers to the function, the other two supply
// them through a callback.
constexpr double inf = std::numeric_limits<double>::infinity();

// Equal minimum and maximum leave no range to stretch, so the child keeps its length whatever its
// share and is sized before flexible ones of its priority.
StackChild rigid(double length) {
    return {length, length, 0, false};
}
StackChild flexible(double min = 0, double max = inf, double priority = 0) {
    return {min, max, priority, false};
}
StackChild spacer(double min) {
    return {min, inf, 0, true};
}

struct DistributionCase {
    std::string name;
    std::vector<StackChild> children;
    // May be negative, in which case the children fall back to their minimums.
    double available;
    // Follows the order of the children, not the order in which they are sized.
    std::vector<double> expected;
};

TEST(StackDistribution, SharesSpaceByPriorityThenFlexibility) {
    // With minimums of 10 and 60 in 100, the 60 goes first: its share of 50 is too small, so it
    // takes 60 and leaves 40. The other way round, the first would take 50 and the two would
    // overflow at 110.
    const std::vector<DistributionCase> cases = {
        {"nothing to share", {}, 100, {}},
        {"rigid children keep their size, even overflowing", {rigid(30), rigid(90)}, 100, {30, 90}},
        {"equal flexible children split evenly",
         {flexible(), flexible(), flexible()},
         90,
         {30, 30, 30}},
        {"rigid child first, flexible ones share the rest",
         {flexible(), rigid(30), flexible()},
         184,
         {77, 30, 77}},
        {"capped child takes its share, the next gets the remainder",
         {flexible(0, 100), flexible(100)},
         150,
         {75, 100}},
        {"capped child below its share leaves the rest to others",
         {flexible(0, 20), flexible()},
         100,
         {20, 80}},
        {"higher priority is sized first against the others' minimums",
         {flexible(), flexible(0, 50, 1)},
         200,
         {150, 50}},
        {"higher priority cannot take the minimum of lower ones",
         {flexible(40), flexible(0, inf, 1)},
         100,
         {40, 60}},
        {"spacers share what the others leave",
         {rigid(32), spacer(0), rigid(28), spacer(0)},
         138,
         {32, 39, 28, 39}},
        {"a spacer keeps its minimum when nothing is left",
         {rigid(100), spacer(8), rigid(60)},
         150,
         {100, 8, 60}},
        {"a spacer goes after higher-priority flexible children",
         {spacer(0), flexible(0, inf, 1)},
         100,
         {0, 100}},
        {"among unbounded children the larger minimum goes first",
         {flexible(10), flexible(60)},
         100,
         {40, 60}},
        {"nothing available: each takes its minimum",
         {flexible(5), rigid(10), spacer(8)},
         -20,
         {5, 10, 8}},
    };
    for (const DistributionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison is enough because the expected lengths are whole numbers.
        EXPECT_EQ(ui::distributeStackSpace(c.children, c.available), c.expected);
    }
}

TEST(StackDistribution, AsksTheChildrenInSizingOrderAndKeepsTheirAnswers) {
    // A child that answers less than offered (text narrower than its share) leaves the rest to
    // those sized after it.
    std::vector<StackChild> children = {flexible(0, 100), flexible(), rigid(10)};
    std::vector<std::pair<std::size_t, double>> asked;
    // The index is the child's position in the vector, not its turn, so the recorded pairs reveal
    // the sizing order.
    auto answer = [&](std::size_t index, double offer) {
        asked.emplace_back(index, offer);
        return index == 0 ? offer / 2
                          : std::max(children[index].min, std::min(offer, children[index].max));
    };
    std::vector<double> sizes = ui::distributeStackSpace(children, 130, answer);

    // The rigid child is offered a third of 130 and takes 10. Child 0 is offered half of the
    // remaining 120 but takes 30, so child 1 is offered 90 rather than 60.
    std::vector<std::pair<std::size_t, double>> expectedOrder = {{2, 130.0 / 3}, {0, 60}, {1, 90}};
    EXPECT_EQ(asked, expectedOrder);
    EXPECT_EQ(sizes, (std::vector<double>{30, 90, 10}));
}

TEST(StackDistribution, UnboundedAnswersNeverLeadToNegativeOrNaNOffers) {
    // A child taking infinity leaves minus infinity; the spacer's infinite minimum added back
    // would make NaN.
    std::vector<StackChild> children = {flexible(0, inf, 1), spacer(inf)};
    std::vector<double> offers;
    ui::distributeStackSpace(children, 100, [&](std::size_t, double offer) {
        offers.push_back(offer);
        return inf;
    });
    // Stops here on a wrong count; with no offers recorded, the loop below would pass without
    // checking anything.
    ASSERT_EQ(offers.size(), 2u);
    for (double offer : offers) {
        EXPECT_GE(offer, 0);  // fails for NaN too
    }
}

}  // namespace
