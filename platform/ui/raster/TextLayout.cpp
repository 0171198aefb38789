#include "platform/ui/raster/TextLayout.h"

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/text/SystemFontMetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace ui::raster {
namespace {

constexpr std::string_view ellipsis = "\u2026";

// The rest of a paragraph laid out as one line: paragraph and line separators become spaces.
std::string joinedIntoOneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (c == '\n' || c == '\r') {
            out += ' ';
        } else if (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029") {
            out += ' ';
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string_view withoutTrailingSpace(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                             text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The text as valid UTF-8, which Pango and the line code need: each byte that starts no valid
// character becomes U+FFFD, and NUL characters are dropped.
std::optional<std::string> validatedUtf8(std::string_view text) {
    const char* end = nullptr;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end))
        return std::nullopt;
    std::string valid;
    valid.reserve(text.size() + 8);
    while (!text.empty()) {
        g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end);
        const auto run = static_cast<std::size_t>(end - text.data());
        valid.append(text.substr(0, run));
        if (run == text.size())
            break;
        if (text[run] != '\0')
            valid += "\uFFFD";
        text.remove_prefix(run + 1);
    }
    return valid;
}

double validSize(double size) {
    return std::isfinite(size) && size > 0 ? size : 0;
}

std::optional<double> validWidth(const std::optional<double>& width) {
    if (!width || std::isnan(*width) || *width == ui::infinity)
        return std::nullopt;
    return std::max(*width, 0.0);
}

}  // namespace

int TextLayout::pangoWidth(double points) {
    double units = std::round(points * PANGO_SCALE);
    return units >= INT_MAX / 2 ? -1 : static_cast<int>(std::max(units, 0.0));
}

TextLayout::TextLayout(const TextRequest& request)
    : size_(validSize(request.font.size)), maxWidth_(validWidth(request.maxWidth)) {
    if (auto valid = validatedUtf8(request.text)) {
        validText_ = std::move(*valid);
        TextRequest validRequest = request;
        validRequest.text = validText_;
        layOut(validRequest);
    } else {
        layOut(request);
    }
}

void TextLayout::layOut(const TextRequest& request) {
    if (maxWidth_ && pangoWidth(*maxWidth_) == 0) {
        layOutWithoutRoom(request);
        return;
    }
    full_ = makeLayout(request, request.text);
    const int count = pango_layout_get_line_count(full_);
    const int limit = request.lineLimit == 0 ? count : std::max(request.lineLimit, 1);
    if (count <= limit) {
        for (int i = 0; i < count; ++i)
            addLine(full_, i);
        return;
    }

    truncated_ = true;
    for (int i = 0; i + 1 < limit; ++i)
        addLine(full_, i);
    const PangoLayoutLine* last = pango_layout_get_line_readonly(full_, limit - 1);
    const PangoLayoutLine* next = pango_layout_get_line_readonly(full_, limit);
    const std::string_view text = pango_layout_get_text(full_);
    const auto start = static_cast<std::size_t>(last->start_index);

    // A line broken inside its paragraph goes on with the words that did not fit (no further
    // than the end of the next line: no more could fit), so the ellipsis comes as late as the
    // width allows. A line that ended its paragraph is cut within its own words.
    if (maxWidth_ && !next->is_paragraph_start) {
        const auto end = static_cast<std::size_t>(next->start_index + next->length);
        tail_ = ellipsised(request, joinedIntoOneLine(text.substr(start, end - start)));
    } else {
        tail_ = ellipsised(request, text.substr(start, static_cast<std::size_t>(last->length)));
    }
    addLine(tail_, 0);
}

void TextLayout::layOutWithoutRoom(const TextRequest& request) {
    // Offered no width at all (stacks ask so for a text's smallest size), every grapheme is a
    // line of its own, with the spaces after it hanging at its end. Pango would find the same
    // lines by trying to fit each grapheme in turn, which is slow for no use: the text is as
    // wide as its widest grapheme. So the lines are made directly, each a paragraph; only the
    // lines kept are laid out, and a cut one is the ellipsis alone.
    const std::string_view text = request.text;
    std::vector<std::string_view> units;
    std::size_t unitStart = 0;
    if (!text.empty()) {
        const int characters = static_cast<int>(g_utf8_strlen(text.data(), text.size()));
        std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
        pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1,
                            pango_language_from_string("pt-br"), attributes.data(), characters + 1);
        const char* at = text.data();
        bool afterCarriageReturn = false;
        for (int i = 0; i < characters; ++i) {
            const char* following = g_utf8_next_char(at);
            const auto begin = static_cast<std::size_t>(at - text.data());
            const auto end = static_cast<std::size_t>(following - text.data());
            const std::string_view character = text.substr(begin, end - begin);
            const bool separator = character == "\n" || character == "\r" ||
                                   character == "\u2028" || character == "\u2029";
            if (separator) {
                // A paragraph ends, even an empty one, which is a line too; CR LF is one end.
                if (!(afterCarriageReturn && character == "\n"))
                    units.push_back(text.substr(unitStart, begin - unitStart));
                unitStart = end;
            } else if (attributes[i].is_cursor_position && !attributes[i].is_white &&
                       begin > unitStart) {
                units.push_back(text.substr(unitStart, begin - unitStart));
                unitStart = begin;
            }
            afterCarriageReturn = character == "\r";
            at = following;
        }
    }
    // The last line, empty when the text is or when it ends with a paragraph break.
    units.push_back(text.substr(std::min(unitStart, text.size())));

    const std::size_t limit = request.lineLimit == 0
                                  ? units.size()
                                  : static_cast<std::size_t>(std::max(request.lineLimit, 1));
    truncated_ = units.size() > limit;
    const std::size_t kept = truncated_ ? limit - 1 : units.size();
    TextRequest oneLine = request;
    oneLine.maxWidth = std::nullopt;
    if (kept > 0) {
        std::string lines;
        for (std::size_t i = 0; i < kept; ++i) {
            if (i > 0)
                lines += '\n';
            lines += withoutTrailingSpace(units[i]);
        }
        full_ = makeLayout(oneLine, lines);
        for (int i = 0; i < pango_layout_get_line_count(full_); ++i)
            addLine(full_, i);
    }
    if (truncated_) {
        tail_ = makeLayout(oneLine, ellipsis);
        addLine(tail_, 0);
    }
}

PangoLayout* TextLayout::ellipsised(const TextRequest& request, std::string_view source) const {
    TextRequest oneLine = request;
    oneLine.maxWidth = std::nullopt;
    auto candidate = [&](std::size_t bytes) {
        std::string text(withoutTrailingSpace(source.substr(0, bytes)));
        text += ellipsis;
        return makeLayout(oneLine, text);
    };

    // Where the text may be cut: between graphemes, never inside one.
    std::vector<std::size_t> cuts;
    {
        PangoLayout* probe = makeLayout(oneLine, source);
        int count = 0;
        const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(probe, &count);
        const char* begin = pango_layout_get_text(probe);
        const char* at = begin;
        for (int i = 0; i < count; ++i) {
            if (attributes[i].is_cursor_position)
                cuts.push_back(static_cast<std::size_t>(at - begin));
            if (*at)
                at = g_utf8_next_char(at);
        }
        g_object_unref(probe);
    }
    if (cuts.empty() || cuts.front() != 0)
        cuts.insert(cuts.begin(), 0);
    if (!maxWidth_)
        return candidate(cuts.back());

    // The longest cut whose text and ellipsis fit; widths only grow with longer cuts. When not
    // even the ellipsis alone fits, it overflows.
    const int limit = pangoWidth(*maxWidth_);
    auto fits = [&](PangoLayout* layout) {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return limit < 0 || logical.width <= limit;
    };
    std::size_t low = 0, high = cuts.size() - 1;
    PangoLayout* best = candidate(cuts[0]);
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        PangoLayout* layout = candidate(cuts[middle]);
        if (fits(layout)) {
            g_object_unref(best);
            best = layout;
            low = middle;
        } else {
            g_object_unref(layout);
            high = middle - 1;
        }
    }
    return best;
}

TextLayout::~TextLayout() {
    if (tail_)
        g_object_unref(tail_);
    if (full_)
        g_object_unref(full_);
}

PangoLayout* TextLayout::makeLayout(const TextRequest& request, std::string_view text) const {
    PangoLayout* layout = pango_layout_new(FontLibrary::shared().context());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family_static(font, FontLibrary::textFamily);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(request.font.weight));
    pango_font_description_set_absolute_size(font, size_ * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);

    PangoAttrList* attributes = pango_attr_list_new();
    const double tracking = (std::isfinite(request.tracking) ? request.tracking : 0) +
                            SystemFontMetrics::defaultTrackingPerEm(size_) * size_;
    const int letterSpacing = static_cast<int>(std::lround(tracking * PANGO_SCALE));
    pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(letterSpacing));
    // A word broken for want of room is cut without a hyphen.
    pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
    if (request.tracking != 0) {
        // Tracked text is spaced letter by letter: no optional ligatures.
        pango_attr_list_insert(attributes, pango_attr_font_features_new("liga=0,clig=0,dlig=0"));
    }
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);

    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    if (auto width = validWidth(request.maxWidth)) {
        // Pango counts half a letter spacing before a line and half after it while it fits
        // words, then drops both from the line. Giving it that much more room makes a line fit
        // exactly when what is drawn fits, so a text laid out again at its own measured width
        // breaks the same way.
        const int pangoLimit = pangoWidth(*width);
        pango_layout_set_width(layout,
                               pangoLimit < 0 ? -1 : std::max(pangoLimit + letterSpacing, 0));
    }
    return layout;
}

void TextLayout::addLine(PangoLayout* layout, int index) {
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, index);
    PangoRectangle logical;
    pango_layout_line_get_extents(line, nullptr, &logical);
    lines_.push_back({line, static_cast<double>(logical.width) / PANGO_SCALE,
                      -static_cast<double>(logical.x) / PANGO_SCALE});
}

double TextLayout::width() const {
    double widest = 0;
    for (const auto& line : lines_)
        widest = std::max(widest, line.width);
    return widest;
}

double TextLayout::baseline(int index) const {
    return (index * SystemFontMetrics::lineHeight + SystemFontMetrics::ascent) * size_;
}

double TextLayout::height() const {
    return static_cast<double>(lines_.size()) * SystemFontMetrics::lineHeight * size_;
}

}  // namespace ui::raster
