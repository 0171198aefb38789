#include "platform/ui/raster/GraphemePrefix.h"

#include <gtest/gtest.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace ui::raster {
namespace {

// The longest start of at most `bytes` ending between graphemes, from the breaks of the whole
// text: what a cut found from a window near it must agree with.
std::size_t prefixFromWholeText(const std::string& text, std::size_t bytes) {
    const int characters = static_cast<int>(g_utf8_strlen(text.data(), text.size()));
    std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1,
                        pango_language_from_string("pt-br"), attributes.data(), characters + 1);
    std::size_t best = 0;
    const char* at = text.data();
    for (int i = 0; i <= characters; ++i) {
        const auto offset = static_cast<std::size_t>(at - text.data());
        if (offset > bytes)
            break;
        if (attributes[static_cast<std::size_t>(i)].is_cursor_position)
            best = offset;
        if (i < characters)
            at = g_utf8_next_char(at);
    }
    return best;
}

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Long runs of graphemes that join several characters, whose breaks depend on what comes
// before: pairs of flags (counted from the start of the run), joined emoji, marks on letters,
// CR LF, and text without any ASCII at all. Every cut must fall where the whole text breaks.
TEST(GraphemePrefix, CutsWhereTheWholeTextBreaks) {
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    const std::vector<std::string> texts = {
        "x" + repeated("\U0001F1E7\U0001F1F7", 200),  // flags, one odd start
        "ab" + repeated("\U0001F1E7", 301) + "c",     // regional indicators, unpaired at the end
        repeated("texto " + family, 60),
        repeated("e\u0301\u0302\u0303", 200),
        repeated("linha\r\n", 120),
        repeated("\u65E5\u672C\u8A9E", 200),  // no ASCII: the whole text is looked at
        "a" + repeated("\u0301", 900),        // one grapheme longer than any cut
    };
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string& text = texts[t];
        for (std::size_t bytes = 1; bytes < text.size() + 8; bytes += 7) {
            SCOPED_TRACE("text " + std::to_string(t) + ", " + std::to_string(bytes) + " bytes");
            const std::size_t expected = prefixFromWholeText(text, bytes);
            if (expected == 0) {
                // Not even the first grapheme fits: cut between two of its characters.
                const std::size_t cut = graphemePrefix(text, bytes);
                ASSERT_GT(cut, 0u);
                ASSERT_LE(cut, bytes);
                continue;
            }
            ASSERT_EQ(graphemePrefix(text, bytes), std::min(expected, text.size()));
        }
    }
}

}  // namespace
}  // namespace ui::raster
