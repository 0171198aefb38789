// Long texts laid out with the real measurer: a text far longer than its widget can show gives
// the same tree and the same pixels as the same text cut to a modest length, so what lies
// beyond what can show plays no part (and costs nothing).

#include "platform/ui/raster/PangoTextMeasurer.h"
#include "platform/ui/raster/Render.h"
#include "tests/platform/ui/raster/RasterTestSupport.h"
#include "tests/support/TemporaryAppGroup.h"
#include "tests/views/WidgetTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tavrinel::Row;
using tavrinel::WidgetContent;
using widgetkit::WidgetFamily;
using widgettree::Json;

std::string repeated(std::string_view unit, std::size_t count) {
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

const std::string words = "texto longo de exemplo com palavras comuns ";
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";

// The tree without the strings of its texts, which are all that differs.
Json withoutStrings(Json node) {
    node.erase("text");
    if (node.contains("children")) {
        for (Json& child : node["children"])
            child = withoutStrings(child);
    }
    return node;
}

struct LongText {
    const char* name;
    WidgetFamily family;
    // The content showing `text`, a long text or its start.
    std::function<WidgetContent(const std::string& text)> content;
    std::string text;
    // Bytes, ending between two graphemes: a start that is still cut short, and short enough to
    // be laid out whole, as what the long text must give.
    std::size_t start;
    bool running = true;
};

WidgetContent title(const std::string& text) {
    return {.title = text};
}

class LongTextsTest : public ::testing::Test {
  protected:
    void SetUp() override { TAVRINEL_REQUIRE_FONTS(); }

    testsupport::TemporaryAppGroup group_;
};

TEST_F(LongTextsTest, WhatCannotShowChangesNothing) {
    const std::string prose = repeated(words, 2'500);
    const LongText cases[] = {
        {"title", WidgetFamily::systemLarge, title, prose, 1'000},
        {"title of one word", WidgetFamily::systemSmall, title, repeated("x", 100'000), 1'000},
        {"title of joined emoji", WidgetFamily::systemLarge, title, repeated(family, 20'000),
         40 * family.size()},
        {"title of many lines", WidgetFamily::systemLarge, title, repeated("linha\n", 50'000),
         1'000},
        {"subtitle of long lines", WidgetFamily::systemMedium,
         [](const std::string& t) { return WidgetContent{.title = "T", .subtitle = t}; },
         repeated(repeated("y", 100'000) + "\n", 10), 1'000},
        {"badge", WidgetFamily::systemLarge,
         [](const std::string& t) { return WidgetContent{.title = "T", .badge = t}; }, prose,
         4'000},
        // Narrower letters than a first layout counts on: more of the text is needed.
        {"badge of narrow letters", WidgetFamily::systemLarge,
         [](const std::string& t) { return WidgetContent{.title = "T", .badge = t}; },
         repeated("il ", 100'000), 12'000},
        {"badge of many lines", WidgetFamily::systemMedium,
         [](const std::string& t) { return WidgetContent{.title = "T", .badge = t}; },
         repeated("9\n", 50'000), 1'000},
        {"row and its detail", WidgetFamily::systemMedium,
         [](const std::string& t) {
             return WidgetContent{.title = "T", .lines = std::vector<Row>{{t, t}, {"b", t}}};
         },
         prose, 1'000},
        {"note of a closed plugin", WidgetFamily::systemMedium,
         [](const std::string& t) { return WidgetContent{.note = t}; }, prose, 1'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawn = [&](const std::string& text) {
            tavrinel::Entry entry = widgettree::liveEntry(c.content(text));
            entry.content->running = c.running;
            const ui::PangoTextMeasurer measurer(2, widgetkit::displaySize(c.family));
            auto widget = widgettree::layOut(entry, c.family, measurer);
            return std::pair{withoutStrings(widget.root()),
                             ui::raster::renderBitmap(widget.result.displayList, {.scale = 2})};
        };
        const auto [longTree, longPixels] = drawn(c.text);
        const auto [modestTree, modestPixels] = drawn(c.text.substr(0, c.start));
        EXPECT_EQ(longTree, modestTree);
        EXPECT_TRUE(longPixels.pixels == modestPixels.pixels);
        // Each case shows a text cut short, not one that happens to fit.
        const auto cut = widgettree::findAll(
            longTree, [](const Json& node) { return node.value("truncated", false); });
        EXPECT_FALSE(cut.empty());
    }
}

}  // namespace
