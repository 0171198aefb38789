/*
 * Checks that writeWidgetContent and writeIndex give JSON that the readers turn back into an equal
 * record, and that they return nothing for a value JSON could not carry. Most tests go from record
 * to text and back, so they depend on the readers too; one compares the exact text, which fixes
 * the order of the members and what is left out.
 */
#include "store/JsonSyntax.h"
#include "store/RecordReader.h"
#include "store/RecordWriter.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>

namespace {

using namespace tavrinel;

// Sets each member that expectSameContent compares, some to empty texts, which must not come back
// as absent. A new member of WidgetContent has to be added to both functions, or the round trip
// will not cover it.
WidgetContent fullContent() {
    return WidgetContent{
        .plugin = "clima",
        .name = "Clima",
        .icon = "☀️",
        .accent = "#e8a317",
        .running = true,
        .note = "",
        .title = "24 °C",
        .subtitle = "Ensolarado",
        .lines = std::vector<Row>{{"Amanhã", "19°"}, {"Sábado", std::nullopt}},
        .image = "fotos/céu.jpg",
        .progress = 0.1 + 0.2,  // not exactly 0.3: the writer must keep every digit
        .badge = " ",
        .actions = std::vector<Action>{{"atualizar", "Atualizar", "arrow.clockwise"},
                                       {"abrir", "Abrir", std::nullopt}},
        .empty = "",
        .url = "https://example.org/?q=1&r=\"2\"",
        .style = "media",
    };
}

// Compares member by member, so a failure names the one that differs.
void expectSameContent(const WidgetContent& a, const WidgetContent& b) {
    EXPECT_EQ(a.plugin, b.plugin);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.icon, b.icon);
    EXPECT_EQ(a.accent, b.accent);
    EXPECT_EQ(a.running, b.running);
    EXPECT_EQ(a.note, b.note);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.subtitle, b.subtitle);
    EXPECT_EQ(a.lines, b.lines);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.progress, b.progress);
    EXPECT_EQ(a.badge, b.badge);
    EXPECT_EQ(a.actions, b.actions);
    EXPECT_EQ(a.empty, b.empty);
    EXPECT_EQ(a.url, b.url);
    EXPECT_EQ(a.style, b.style);
}

TEST(RecordWriter, WhatItWritesReadsBackEqual) {
    // The two extremes: everything set, and only the required plugin, itself empty.
    for (const WidgetContent& content : {fullContent(), WidgetContent{.plugin = ""}}) {
        auto text = writeWidgetContent(content);
        ASSERT_TRUE(text);
        auto back = readWidgetContent(*text);
        ASSERT_TRUE(back) << *text;
        expectSameContent(*back, content);
    }

    // The first plugin carries the lowest 64-bit slot and a list of sizes that is empty but
    // present; the second leaves its optional members out.
    Index index{{PluginInfo{.id = "a/b",
                            .slot = INT64_MIN,
                            .name = "Nome",
                            .plugin = "p",
                            .icon = "",
                            .description = "d",
                            .accent = "#000000",
                            .sizes = std::vector<std::string>{}},
                 PluginInfo{.id = "c", .name = "C"}}};
    auto text = writeIndex(index);
    ASSERT_TRUE(text);
    auto back = readIndex(*text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->plugins, index.plugins);
}

TEST(RecordWriter, WritesRequiredMembersAlwaysAndOptionalOnesOnlyWhenPresent) {
    // The texts are compared byte for byte: no spaces, a fixed order, and an empty list written
    // out where an absent one leaves no trace.
    EXPECT_EQ(writeWidgetContent(WidgetContent{.plugin = "a"}), R"({"plugin":"a"})");
    EXPECT_EQ(writeWidgetContent(WidgetContent{.plugin = "a", .lines = std::vector<Row>{}}),
              R"({"plugin":"a","lines":[]})");
    EXPECT_EQ(writeIndex(Index{{PluginInfo{.id = "x", .slot = 2, .name = "X"}}}),
              R"({"plugins":[{"id":"x","slot":2,"name":"X"}]})");
    EXPECT_EQ(writeIndex(Index{}), R"({"plugins":[]})");
}

TEST(RecordWriter, RefusesWhatCannotBeWrittenFaithfully) {
    // The byte ff never occurs in UTF-8, ed a0 80 encodes half a surrogate pair, and c3 lacks the
    // byte that must follow it. JSON has no way to write NAN or INFINITY.
    EXPECT_FALSE(writeWidgetContent(WidgetContent{.plugin = "\xff"}));
    EXPECT_FALSE(writeWidgetContent(WidgetContent{.plugin = "a", .title = "\xed\xa0\x80"}));
    EXPECT_FALSE(writeWidgetContent(WidgetContent{.plugin = "a", .progress = NAN}));
    EXPECT_FALSE(writeWidgetContent(WidgetContent{.plugin = "a", .progress = INFINITY}));
    EXPECT_FALSE(writeIndex(Index{{PluginInfo{.id = "a", .name = "\xc3"}}}));
}

// Odd Unicode, controls and quotes survive writing and reading, and the file is valid UTF-8.
TEST(RecordWriter, NaughtyStringsRoundTrip) {
    auto list = nlohmann::json::parse(testsupport::readFile(
        std::filesystem::path(TAVRINEL_TESTDATA_DIR) / "naughty-strings/blns.json"));
    std::vector<std::string> strings = list.get<std::vector<std::string>>();
    // Adds a NUL inside a text, line ends, characters that JSON escapes, and the delete character.
    strings.insert(strings.end(), {std::string("a\0b", 3), "\n", "\r\n", "\t\"\\/", "\x7f"});
    for (const auto& text : strings) {
        WidgetContent content{
            .plugin = text, .title = text, .lines = std::vector<Row>{{text, text}}};
        auto written = writeWidgetContent(content);
        ASSERT_TRUE(written) << text;
        // Checked apart from reading back, so that bad syntax shows up as such.
        EXPECT_TRUE(isWellFormedJson(*written));
        auto back = readWidgetContent(*written);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(back->plugin, text);
        EXPECT_EQ(back->title, text);
        EXPECT_EQ(back->lines, content.lines);
    }
}

}  // namespace
