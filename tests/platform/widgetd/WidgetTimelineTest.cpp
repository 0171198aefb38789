/*
 * Tests how a widget's timeline is read from JSON and how it answers three questions: which entry
 * to show now, when the next one is due, and when to ask for a new timeline. Times are plain
 * numbers passed in by the caller, so no clock is involved. timelineAt builds timelines directly,
 * without the parser, which has a test of its own.
 */
#include "platform/widgetd/WidgetTimeline.h"

#include <gtest/gtest.h>

namespace widgetd {
namespace {

WidgetTimeline timelineAt(std::vector<double> dates, WidgetTimeline::Policy policy,
                          double policyDate = 0) {
    // The arrival time is fixed at 100, the base for the minimum interval in the reload tests.
    WidgetTimeline timeline{.policy = policy, .policyDate = policyDate, .fetchedAt = 100};
    for (double date : dates) {
        timeline.entries.push_back({date, nlohmann::json{{"date", date}}});
    }
    return timeline;
}

TEST(WidgetTimeline, ShowsTheLatestEntryWhoseDateHasCome) {
    struct Case {
        std::vector<double> dates;
        double now;
        std::size_t shown;
    };
    // The answer is an index into the list as given, not into a sorted one: with 300, 100, 200 at
    // time 250, the latest date that has come is 200, at index 2.
    for (const auto& [dates, now, shown] : std::vector<Case>{
             {{100}, 50, 0},             // none has come: the first
             {{100, 200, 300}, 250, 1},  // in order
             {{300, 100, 200}, 250, 2},  // out of order
             {{300, 100, 200}, 50, 1},   // none has come: the earliest
             {{100, 100}, 100, 1},       // a tie goes to the later one in the list
             {{100, 200}, 200, 1},       // due at the very moment
         }) {
        auto timeline = timelineAt(dates, WidgetTimeline::Policy::never);
        EXPECT_EQ(timeline.current(now), shown) << "now " << now;
    }
}

TEST(WidgetTimeline, NextEntryAndReloadDates) {
    auto timeline = timelineAt({300, 100, 200}, WidgetTimeline::Policy::atEnd);
    // The next entry lies strictly after the given time, so at 300 the entry dated 300 no longer
    // counts.
    EXPECT_EQ(timeline.nextEntryDate(150), 200);
    EXPECT_EQ(timeline.nextEntryDate(300), std::nullopt);
    // atEnd: the last entry's date, not the last in the list.
    EXPECT_EQ(timeline.reloadDate(1), 300);
    EXPECT_EQ(timelineAt({100}, WidgetTimeline::Policy::after, 500).reloadDate(1), 500);
    EXPECT_EQ(timelineAt({100}, WidgetTimeline::Policy::never).reloadDate(1), std::nullopt);
    // A date in the past waits for the minimum interval after the timeline came.
    EXPECT_EQ(timelineAt({100}, WidgetTimeline::Policy::after, 10).reloadDate(60), 160);
    EXPECT_EQ(timelineAt({50}, WidgetTimeline::Policy::atEnd).reloadDate(60), 160);
}

TEST(WidgetTimeline, ParsesTheExtensionsAnswerOrNothing) {
    // Entries and dates are two parallel lists, paired by index.
    auto valid = nlohmann::json::parse(
        R"({"entries": [{"a": 1}, {"a": 2}], "dates": [10, 20], "policy": {"after": 30}})");
    auto timeline = parseTimeline(valid, 5);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->entries.size(), 2u);
    EXPECT_EQ(timeline->entries[1].entry["a"], 2);
    EXPECT_EQ(timeline->policy, WidgetTimeline::Policy::after);
    EXPECT_EQ(timeline->policyDate, 30);
    EXPECT_EQ(timeline->fetchedAt, 5);
    EXPECT_EQ(parseTimeline(
                  nlohmann::json::parse(R"({"entries": [{}], "dates": [1], "policy": "never"})"), 0)
                  ->policy,
              WidgetTimeline::Policy::never);

    // These are all valid JSON, parsed by the test itself; what is refused is the shape, such as
    // no entries, more dates than entries, a date given as text, or an unknown policy.
    for (const char* broken : {
             R"({"entries": [], "dates": [], "policy": "atEnd"})",
             R"({"entries": [{}], "dates": [1, 2], "policy": "atEnd"})",
             R"({"entries": [{}], "dates": ["1"], "policy": "atEnd"})",
             R"({"entries": [{}], "dates": [1], "policy": "sometimes"})",
             R"({"entries": [{}], "dates": [1], "policy": {"after": "soon"}})",
             R"({"entries": [{}], "policy": "atEnd"})",
             R"([1])",
         }) {
        EXPECT_FALSE(parseTimeline(nlohmann::json::parse(broken), 0)) << broken;
    }
}

}  // namespace
}  // namespace widgetd
