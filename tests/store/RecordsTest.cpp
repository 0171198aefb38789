/*
 * Puts lists of Action, Row and PluginInfo values through one generic lambda that tests both ==
 * and std::hash. Neighbouring values differ in little, so a field skipped by either function makes
 * two of them fall together.
 */
#include "store/Records.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using namespace tavrinel;

// Values that must all differ from each other: an absent field differs from an empty one, and
// every field takes part.
TEST(Records, EqualityAndHashingSeeEveryField) {
    const std::vector<Action> actions{
        {"x", "Play", std::nullopt}, {"x", "Play", ""},          {"x", "Play", "play.fill"},
        {"x", "Stop", "play.fill"},  {"y", "Play", "play.fill"},
    };
    const std::vector<Row> rows{{"a", std::nullopt}, {"a", ""}, {"a", "b"}, {"b", "b"}};
    // Each later entry changes one field of the first. An empty sizes list and a list holding one
    // empty string count as different too.
    const std::vector<PluginInfo> infos{
        {.id = "a", .name = "A"},
        {.id = "a", .slot = 1, .name = "A"},
        {.id = "a", .slot = 2, .name = "A"},
        {.id = "a", .name = "A", .icon = ""},
        {.id = "a", .name = "A", .description = ""},
        {.id = "a", .name = "A", .sizes = std::vector<std::string>{}},
        {.id = "a", .name = "A", .sizes = std::vector<std::string>{""}},
        {.id = "a", .name = "B"},
    };
    auto expectAllDistinct = [](const auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        std::unordered_set<T> set(values.begin(), values.end());
        EXPECT_EQ(set.size(), values.size());
        // std::hash does not promise distinct results, so this asks for more than the standard
        // does: a value added above could fail here through a chance collision.
        std::unordered_set<std::size_t> hashes;
        for (const auto& value : values) {
            hashes.insert(std::hash<T>{}(value));
            T copy = value;
            EXPECT_EQ(copy, value);
            EXPECT_EQ(std::hash<T>{}(copy), std::hash<T>{}(value));
        }
        EXPECT_EQ(hashes.size(), values.size());
    };
    expectAllDistinct(actions);
    expectAllDistinct(rows);
    expectAllDistinct(infos);
}

}  // namespace
