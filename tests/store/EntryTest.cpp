/*
 * Checks that an Entry survives the way through toJSON and entryFromJSON, and that reading refuses
 * missing or mistyped members instead of filling them in.
 */
#include "store/Entry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace tavrinel;

TEST(Entry, JSONRoundTrips) {
    const Entry entries[] = {
        Entry{.date = foundation::Date{1'800'000'000.25}},
        Entry{.date = foundation::Date{1},
              .info = PluginInfo{.id = "a b", .slot = 2, .name = "Ação", .sizes = {{"small"}}},
              .content =
                  WidgetContent{
                      .plugin = "a", .progress = 0.5, .actions = {{{"x", "X", "play.fill"}}}},
              .anyPlugin = true,
              .preview = true},
    };
    for (const auto& entry : entries) {
        auto json = toJSON(entry);
        ASSERT_TRUE(json);
        // An absent info must leave no member behind, not even a null.
        EXPECT_EQ(json->contains("info"), entry.info.has_value());
        auto back = entryFromJSON(json->dump());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->date, entry.date);
        EXPECT_EQ(back->info, entry.info);
        EXPECT_EQ(back->content.has_value(), entry.content.has_value());
        // The content is compared through its JSON, so a member lost in reading would show here as
        // a difference.
        EXPECT_EQ(toJSON(*back), json);
    }
}

TEST(Entry, ReadingIsStrict) {
    EXPECT_FALSE(entryFromJSON("{}"));
    EXPECT_FALSE(entryFromJSON(R"({"date":"now"})"));
    // The info lacks its name; the same info with one is read below.
    EXPECT_FALSE(entryFromJSON(R"({"date":1,"info":{"id":"a"}})"));
    EXPECT_FALSE(entryFromJSON(R"({"date":1,"content":{"plugin":"a","running":1}})"));
    EXPECT_FALSE(entryFromJSON(R"({"date":1,"preview":"yes"})"));
    auto defaults = entryFromJSON(R"({"date":1,"info":{"id":"a","name":"A"}})");
    ASSERT_TRUE(defaults);
    // Left out of the text, anyPlugin is true while preview is false.
    EXPECT_TRUE(defaults->anyPlugin);
    EXPECT_FALSE(defaults->preview);
}

}  // namespace
