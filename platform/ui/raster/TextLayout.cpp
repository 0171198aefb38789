#include "platform/ui/raster/TextLayout.h"

#include "platform/ui/geometry/Geometry.h"
#include "platform/ui/raster/FontLibrary.h"
#include "platform/ui/raster/GraphemePrefix.h"
#include "platform/ui/text/SystemFontMetrics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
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

// Pango breaks a word too long for its line by trying ever shorter pieces of the rest of it,
// which takes time growing with the square of the word's length: seconds for a few thousand
// characters without a space. Wider than any widget long before that, such a word is cut into
// pieces of this many graphemes, joined by zero-width spaces where the line may break.
constexpr int longestWord = 64;
constexpr std::string_view zeroWidthSpace = "\u200B";

// Whether some run of bytes between ASCII spaces and line ends is longer than a word may be: a
// text without one has no word to cut (a grapheme takes at least a byte), and is spared
// finding its graphemes.
bool mayHaveLongWords(std::string_view text) {
    std::size_t run = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            run = 0;
        } else if (++run > static_cast<std::size_t>(longestWord)) {
            return true;
        }
    }
    return false;
}

// `text` with its overlong words cut into pieces, in `out`; false when it has none.
bool cutLongWords(std::string_view text, std::string& out) {
    if (!mayHaveLongWords(text))
        return false;
    const int characters = static_cast<int>(g_utf8_strlen(text.data(), text.size()));
    std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
    pango_get_log_attrs(text.data(), static_cast<int>(text.size()), -1,
                        pango_language_from_string("pt-br"), attributes.data(), characters + 1);
    std::vector<std::size_t> cuts;
    int graphemes = 0;
    const char* at = text.data();
    for (int i = 0; i < characters; ++i, at = g_utf8_next_char(at)) {
        if (attributes[i].is_line_break || attributes[i].is_white) {
            graphemes = 0;
        } else if (attributes[i].is_cursor_position && ++graphemes > longestWord) {
            cuts.push_back(static_cast<std::size_t>(at - text.data()));
            graphemes = 1;
        }
    }
    if (cuts.empty())
        return false;
    out.reserve(text.size() + cuts.size() * zeroWidthSpace.size());
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        out.append(text.substr(from, cut - from));
        out.append(zeroWidthSpace);
        from = cut;
    }
    out.append(text.substr(from));
    return true;
}

// A long text shows only its start, so only a start of it is laid out: at first this many
// bytes (more for wrapped lines, as many as the lines wanted may hold), and more each time that
// proves too little.
constexpr std::size_t firstPart = 1024;

// The byte length of the line separator at the start of `text`, 0 when there is none: the
// characters after which a line always breaks.
std::size_t separatorLength(std::string_view text) {
    if (text.empty())
        return 0;
    switch (text[0]) {
        case '\r':
            return text.size() > 1 && text[1] == '\n' ? 2 : 1;
        case '\n':
        case '\v':
        case '\f':
            return 1;
        default:
            break;
    }
    if (text.substr(0, 2) == "\u0085")
        return 2;
    if (text.substr(0, 3) == "\u2028" || text.substr(0, 3) == "\u2029")
        return 3;
    return 0;
}

// Each grapheme of `text` as a line of its own, with the spaces after it, and each paragraph
// break ending a line: how a text breaks with no room at all.
std::vector<std::string_view> graphemeLines(std::string_view text) {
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
    return units;
}

// Where the line from `from` ends: at the next separator (its length in `separator`), or at the
// end of the text. Only bytes that may start a separator are looked at closer.
std::size_t lineEnd(std::string_view text, std::size_t from, std::size_t& separator) {
    // One memchr per byte a separator may start with, each no further than the nearest end found
    // so far: a long paragraph is crossed at memchr's speed, not a byte at a time.
    static constexpr unsigned char starts[] = {'\n', '\v', '\f', '\r', 0xC2, 0xE2};
    std::size_t end = text.size();
    for (const unsigned char start : starts) {
        for (std::size_t i = from; i < end;) {
            const void* found = std::memchr(text.data() + i, start, end - i);
            if (!found)
                break;
            const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            if (separatorLength(text.substr(at)) > 0) {
                end = at;
                break;
            }
            i = at + 1;
        }
    }
    separator = end < text.size() ? separatorLength(text.substr(end)) : 0;
    return end;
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

namespace {

Size validCanvas(Size canvas) {
    return canvas.width > 0 && canvas.height > 0 && std::isfinite(canvas.width) &&
                   std::isfinite(canvas.height)
               ? canvas
               : TextLayout::anyCanvas;
}

// No more lines are laid out than the canvas can show, and one.
int linesThatCanShow(double size, Size canvas) {
    const double line = SystemFontMetrics::lineHeight * size;
    if (!(line > 0))
        return 0;
    const double lines = std::ceil(canvas.height / line) + 1;
    return lines < INT_MAX / 4 ? static_cast<int>(lines) : INT_MAX / 4;
}

}  // namespace

int TextLayout::linesLaidOut(const TextRequest& request, Size canvas) {
    int limit = request.lineLimit == 0 ? 0 : std::max(request.lineLimit, 1);
    const int cap = linesThatCanShow(validSize(request.font.size), validCanvas(canvas));
    if (cap > 0 && (limit == 0 || limit > cap))
        limit = cap;
    return limit;
}

TextLayout::TextLayout(const TextRequest& request, Size canvas, bool validUtf8,
                       RelatedLayouts related)
    : size_(validSize(request.font.size)),
      maxWidth_(validWidth(request.maxWidth)),
      canvas_(validCanvas(canvas)),
      related_(related) {
    if (auto valid = validUtf8 ? std::nullopt : validatedUtf8(request.text)) {
        validText_ = std::move(*valid);
        TextRequest validRequest = request;
        validRequest.text = validText_;
        layOut(validRequest);
    } else {
        layOut(request);
    }
    related_ = {};
}

void TextLayout::layOut(const TextRequest& request) {
    // A text that needs more lines than the canvas can show is cut there as a line limit would
    // cut it.
    const int limit = linesLaidOut(request, canvas_);

    if (maxWidth_ && pangoWidth(*maxWidth_) == 0) {
        layOutWithoutRoom(request, limit);
        return;
    }
    if (maxWidth_) {
        layOutWrapped(request, limit);
    } else {
        layOutUnwrapped(request, limit);
    }
    const int count = pango_layout_get_line_count(full_);
    if (limit == 0 || count <= limit) {
        addLines(full_, count);
        return;
    }

    truncated_ = true;
    addLines(full_, limit - 1);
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
    addLines(tail_, 1);
}

void TextLayout::layOutWrapped(const TextRequest& request, int limit) {
    // Lines are broken first come, first served, so the lines a start of the text gives are the
    // text's own as long as another line follows them: with two lines past the limit, the start
    // holds every line shown and the one that decides where the ellipsis goes.
    const std::string_view text = request.text;
    const std::size_t wanted = static_cast<std::size_t>(limit) + 2;
    // The same text broken at the same width with at least as many lines has these lines first.
    if (takeSameWidthLines(wanted))
        return;
    for (std::size_t budget = firstWrappedPart(wanted);;) {
        std::string_view part = text;
        if (limit > 0 && budget < text.size())
            part = text.substr(0, graphemePrefix(text, budget));
        std::string pieces;
        full_ = makeLayout(request, cutLongWords(part, pieces) ? pieces : part);
        const auto lines = static_cast<std::size_t>(pango_layout_get_line_count(full_));
        if (part.size() == text.size() || lines >= wanted) {
            partial_ = part.size() < text.size();
            return;
        }
        g_object_unref(full_);
        full_ = nullptr;
        // Too short: as many bytes as the lines laid out took each, for every line wanted and a
        // quarter more; at least twice as many, so that a few long lines cannot stall it.
        const double perLine = static_cast<double>(part.size()) / static_cast<double>(lines);
        budget = std::max(2 * budget,
                          static_cast<std::size_t>(perLine * static_cast<double>(wanted) * 1.25));
    }
}

bool TextLayout::takeSameWidthLines(std::size_t lines) {
    const TextLayout* same = related_.sameWidth;
    if (!same || !same->full_ || same->maxWidth_ != maxWidth_)
        return false;
    const auto laidOut = static_cast<std::size_t>(pango_layout_get_line_count(same->full_));
    if (same->partial_ && laidOut < lines)
        return false;
    full_ = static_cast<PangoLayout*>(g_object_ref(same->full_));
    partial_ = same->partial_;
    return true;
}

double TextLayout::bytesPerLine() const {
    const int count = full_ && maxWidth_ ? pango_layout_get_line_count(full_) : 0;
    if (count < 2)
        return 0;
    // The last line may be cut short by the end of the part laid out; the others are whole.
    const PangoLayoutLine* last = pango_layout_get_line_readonly(full_, count - 1);
    return static_cast<double>(last->start_index) / (count - 1);
}

std::size_t TextLayout::firstWrappedPart(std::size_t lines) const {
    // As many bytes per line as the same text took wrapped before, in proportion to the widths,
    // and a tenth more; lacking that, lines of the width offered, of letters 0.4 of the size
    // wide (narrower than most text's average, so that one layout usually holds every line
    // wanted). No more than four first parts, as the width offered may be far wider than
    // anything shown.
    const TextLayout* before = related_.wrapped;
    if (const double known = before ? before->bytesPerLine() : 0;
        known > 0 && *before->maxWidth_ > 0) {
        const double bytes =
            1.1 * known * (*maxWidth_ / *before->maxWidth_) * static_cast<double>(lines);
        return static_cast<std::size_t>(std::clamp(bytes, 64.0, 4.0 * firstPart));
    }
    const double perLine = std::ceil(*maxWidth_ / (0.4 * size_));
    const double bytes = perLine * static_cast<double>(lines);
    if (!(bytes > static_cast<double>(firstPart)))
        return firstPart;
    return bytes < static_cast<double>(4 * firstPart) ? static_cast<std::size_t>(bytes)
                                                      : 4 * firstPart;
}

void TextLayout::layOutUnwrapped(const TextRequest& request, int limit) {
    const std::string_view text = request.text;
    // Laid out for more lines, a text that had no more than these is laid out the same.
    if (limit > 0 && takeSameWidthLines(0) && pango_layout_get_line_count(full_) > limit) {
        g_object_unref(full_);
        full_ = nullptr;
    }
    if (full_)
        return;
    if (text.size() <= firstPart) {
        full_ = makeLayout(request, text);
        return;
    }
    // Each paragraph is a line: only the lines shown, and one more to tell that the text goes
    // on, are laid out, and each no further than a line could show.
    std::string shown;
    std::size_t at = 0;
    PangoLayout* probe = nullptr;  // the layout of a text of one paragraph, cut
    for (int lines = 1;; ++lines) {
        std::size_t separator = 0;
        const std::size_t end = lineEnd(text, at, separator);
        const bool onlyParagraph = at == 0 && end == text.size();
        shown +=
            cutToLongestLine(request, text.substr(at, end - at), onlyParagraph ? &probe : nullptr);
        if (end == text.size())
            break;
        if (limit > 0 && lines > limit) {
            partial_ = true;
            break;
        }
        shown += text.substr(end, separator);
        at = end + separator;
    }
    full_ = probe ? probe : makeLayout(request, shown);
}

std::string_view TextLayout::cutToLongestLine(const TextRequest& request,
                                              std::string_view paragraph, PangoLayout** probe) {
    for (std::size_t budget = firstPart; budget < paragraph.size(); budget *= 4) {
        const std::string_view part = paragraph.substr(0, graphemePrefix(paragraph, budget));
        PangoLayout* layout = makeLayout(request, part);
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        // Twice the canvas: a line so wide shows nothing of what follows, wherever it stands.
        if (logical.width >= 2 * canvas_.width * PANGO_SCALE) {
            partial_ = true;
            if (probe)
                *probe = layout;
            else
                g_object_unref(layout);
            return part;
        }
        g_object_unref(layout);
    }
    return paragraph;
}

void TextLayout::layOutWithoutRoom(const TextRequest& request, int limit) {
    // Offered no width at all (stacks ask so for a text's smallest size), every grapheme is a
    // line of its own, with the spaces after it hanging at its end. Pango would find the same
    // lines by trying to fit each grapheme in turn, which is slow for no use: the text is as
    // wide as its widest grapheme. So the lines are made directly, each a paragraph; only the
    // lines kept are laid out, and a cut one is the ellipsis alone.
    std::vector<std::string_view> units;
    // Of a long text, a start with two lines past the limit: the last may be incomplete.
    for (std::size_t budget = firstPart;; budget *= 4) {
        std::string_view text = request.text;
        if (limit > 0 && budget < text.size())
            text = text.substr(0, graphemePrefix(text, budget));
        units = graphemeLines(text);
        if (text.size() == request.text.size() ||
            units.size() >= static_cast<std::size_t>(limit) + 2) {
            partial_ = text.size() < request.text.size();
            break;
        }
    }

    const std::size_t lines = limit == 0 ? units.size() : static_cast<std::size_t>(limit);
    truncated_ = units.size() > lines;
    const std::size_t kept = truncated_ ? lines - 1 : units.size();
    TextRequest oneLine = request;
    oneLine.maxWidth = std::nullopt;
    if (kept > 0) {
        std::string text;
        for (std::size_t i = 0; i < kept; ++i) {
            if (i > 0)
                text += '\n';
            text += withoutTrailingSpace(units[i]);
        }
        full_ = makeLayout(oneLine, text);
        addLines(full_, pango_layout_get_line_count(full_));
    }
    if (truncated_) {
        tail_ = makeLayout(oneLine, ellipsis);
        addLines(tail_, 1);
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

    // Where the text may be cut: between graphemes, never inside one. Found without shaping
    // the text, which a layout of it would.
    std::vector<std::size_t> cuts;
    {
        const int characters = static_cast<int>(g_utf8_strlen(source.data(), source.size()));
        std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
        pango_get_log_attrs(source.data(), static_cast<int>(source.size()), -1,
                            pango_language_from_string("pt-br"), attributes.data(), characters + 1);
        const char* at = source.data();
        for (int i = 0; i <= characters; ++i) {
            if (attributes[static_cast<std::size_t>(i)].is_cursor_position)
                cuts.push_back(static_cast<std::size_t>(at - source.data()));
            if (i < characters)
                at = g_utf8_next_char(at);
        }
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

std::shared_ptr<const TextLayout> TextLayout::make(const TextRequest& request, Size canvas,
                                                   bool validUtf8, RelatedLayouts related) {
    return {new TextLayout(request, canvas, validUtf8, related), [](const TextLayout* layout) {
                auto lock = FontLibrary::shared().lock();
                delete layout;
            }};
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

void TextLayout::addLines(PangoLayout* layout, int count) {
    // Walking the list once: looking each line up by its index walks it from the start again.
    int index = 0;
    for (GSList* item = pango_layout_get_lines_readonly(layout); item && index < count;
         item = item->next, ++index) {
        auto* line = static_cast<PangoLayoutLine*>(item->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        lines_.push_back({line, static_cast<double>(logical.width) / PANGO_SCALE,
                          -static_cast<double>(logical.x) / PANGO_SCALE});
    }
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
