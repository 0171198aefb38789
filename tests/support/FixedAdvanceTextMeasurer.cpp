/*
 * Measures text as if each code point had the same width, so layout tests can work out expected
 * sizes by hand. The text is split into code points and paragraphs, wrapped greedily at spaces,
 * cut to the line limit, and then measured from the lines that remain.
 */
#include "tests/support/FixedAdvanceTextMeasurer.h"

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {

// Code points, each kept as its UTF-8 bytes.
std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> out;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and join the character before them: "ã",
        // bytes C3 A3, becomes one element. One at the very start has nothing to join and stands
        // alone.
        bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (continuation && !out.empty()) {
            out.back() += c;
        } else {
            out.emplace_back(1, c);
        }
    }
    return out;
}

using Line = std::vector<std::string>;

}  // namespace

ui::TextMetrics FixedAdvanceTextMeasurer::measure(const ui::TextRequest& request) const {
    double size = request.font.size;
    double charWidth = advance * size;
    auto width = [&](const Line& line) {
        // Returns early because size() - 1 is unsigned and would wrap around for an empty line.
        if (line.empty()) {
            return 0.0;
        }
        // Tracking goes between characters only: 3 characters 5 wide with tracking 1 measure 17.
        return static_cast<double>(line.size()) * charWidth +
               static_cast<double>(line.size() - 1) * request.tracking;
    };
    auto fits = [&](const Line& line) {
        // The small tolerance keeps a line that fits exactly from wrapping through floating-point
        // rounding.
        return !request.maxWidth || width(line) <= *request.maxWidth + 1e-9;
    };

    // Paragraphs, then greedy lines within each.
    std::vector<Line> lines;
    Line paragraph;
    auto flushParagraph = [&] {
        if (!request.maxWidth) {
            lines.push_back(paragraph);
            paragraph.clear();
            return;
        }
        Line line;
        std::size_t i = 0;
        // Records whether this paragraph has produced a line, so that an empty one still yields
        // one blank line.
        bool any = false;
        while (i < paragraph.size()) {
            // The next word, with the space before it when the line is not empty.
            std::size_t end = i;
            while (end < paragraph.size() && paragraph[end] != " ") {
                ++end;
            }
            Line word(paragraph.begin() + static_cast<std::ptrdiff_t>(i),
                      paragraph.begin() + static_cast<std::ptrdiff_t>(end));
            Line candidate = line;
            if (!candidate.empty()) {
                candidate.push_back(" ");
            }
            candidate.insert(candidate.end(), word.begin(), word.end());
            if (fits(candidate)) {
                line = std::move(candidate);
            } else {
                if (!line.empty()) {
                    lines.push_back(line);
                    any = true;
                    line.clear();
                }
                // A word too long for a line of its own breaks between characters.
                for (const std::string& c : word) {
                    Line longer = line;
                    longer.push_back(c);
                    // An empty line takes its character even when that is too wide, so each line
                    // makes progress.
                    if (!line.empty() && !fits(longer)) {
                        lines.push_back(line);
                        any = true;
                        line = {c};
                    } else {
                        line = std::move(longer);
                    }
                }
            }
            // Steps over the one space that ended the word; at a line break that space is dropped.
            i = end < paragraph.size() ? end + 1 : end;
        }
        if (!line.empty() || !any) {
            lines.push_back(line);
        }
        paragraph.clear();
    };
    for (const std::string& c : characters(request.text)) {
        if (c == "\n") {
            flushParagraph();
        } else {
            paragraph.push_back(c);
        }
    }
    // Closes the text after the last newline: "" gives one line and "a\n" gives two.
    flushParagraph();

    ui::TextMetrics metrics;
    // A limit of zero or less means no limit.
    if (request.lineLimit > 0 && static_cast<int>(lines.size()) > request.lineLimit) {
        lines.resize(static_cast<std::size_t>(request.lineLimit));
        metrics.truncated = true;
    }
    if (metrics.truncated) {
        Line& last = lines.back();
        Line shortened = last;
        shortened.push_back("…");
        while (!fits(shortened) && shortened.size() > 1) {
            // Removes the character before the ellipsis: with room for five, "abcde…" becomes
            // "abcd…". The ellipsis itself stays, even if too wide.
            shortened.erase(shortened.end() - 2);
        }
        last = shortened;
    }

    for (const Line& line : lines) {
        metrics.width = std::max(metrics.width, width(line));
    }
    metrics.lines = static_cast<int>(lines.size());
    metrics.height = static_cast<double>(lines.size()) * lineHeight * size;
    return metrics;
}

std::optional<ui::SymbolMetrics> FixedAdvanceTextMeasurer::measureSymbol(
    std::string_view systemName, const ui::Font& font) const {
    if (systemName.empty() || unknownSymbols.count(systemName) > 0) {
        return std::nullopt;
    }
    double side = symbolScale * font.size;
    return ui::SymbolMetrics{side, side};
}

}  // namespace testsupport
