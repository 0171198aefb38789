/*
 * Turns a symbol name into the short UTF-8 string that a text layout can shape in the icon font. A
 * constant table pairs names with one or two code points and is sorted while compiling, so nothing
 * is built or locked at run time. A lookup is a binary search followed by an exact comparison, and
 * a hit is encoded into a new string for the caller. SymbolLayout::make uses that string as its
 * text and gives up when the lookup finds nothing. Listing the names walks the same table, so both
 * functions agree on what is known.
 */
#include "platform/ui/raster/SymbolCatalog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ui::raster {
namespace {

// One row of the table. It stays a plain aggregate of constant values, so that rows can be written
// as short braces and sorted at compile time.
struct Entry {
    // Views a string literal, which lives as long as the program. That is why names() can hand
    // these views out without copying the text.
    std::string_view name;
    // Must lie between U+0800 and U+FFFF, outside the surrogates, because appendUtf8 writes three
    // bytes whatever the value.
    char32_t first;
    // Zero stands for no second glyph, and the default lets a row give just a name and one code
    // point. Only the two playpause rows set it.
    char32_t second = 0;  // a second glyph drawn after the first, or none
};

// Material Icons code points (private use area) for the platform's names. Where the platform
// has an outlined and a filled form and the font has only one, both names share it. Sorted by
// name for the lookup.
constexpr auto catalog = [] {
    // Rows may be added in any group, since the order here is lost in the sort below, and the
    // array's size follows from the list. Each name must appear once: the sort keeps no order
    // between equal names, so which of two duplicates a lookup returned would be left to chance. A
    // filled form needs a row of its own even when it shares a glyph, as the lookup never falls
    // back from a longer name to a shorter one: bell.slash is listed, so bell.slash.fill is
    // unknown.
    std::array entries{
        // Playback and sound.
        Entry{"play", 0xE037},
        Entry{"play.fill", 0xE037},
        Entry{"play.circle", 0xE039},
        Entry{"play.circle.fill", 0xE038},
        Entry{"pause", 0xE034},
        Entry{"pause.fill", 0xE034},
        Entry{"pause.circle", 0xE036},
        Entry{"pause.circle.fill", 0xE035},
        Entry{"playpause", 0xE037, 0xE034},
        Entry{"playpause.fill", 0xE037, 0xE034},
        Entry{"stop", 0xE047},
        Entry{"stop.fill", 0xE047},
        Entry{"stop.circle", 0xEF71},
        Entry{"forward", 0xE01F},
        Entry{"forward.fill", 0xE01F},
        Entry{"backward", 0xE020},
        Entry{"backward.fill", 0xE020},
        Entry{"forward.end", 0xE044},
        Entry{"forward.end.fill", 0xE044},
        Entry{"backward.end", 0xE045},
        Entry{"backward.end.fill", 0xE045},
        Entry{"goforward", 0xE41A},
        Entry{"gobackward", 0xE419},
        Entry{"goforward.10", 0xE056},
        Entry{"gobackward.10", 0xE059},
        Entry{"goforward.30", 0xE057},
        Entry{"gobackward.30", 0xE05A},
        Entry{"shuffle", 0xE043},
        Entry{"repeat", 0xE040},
        Entry{"repeat.1", 0xE041},
        Entry{"speaker", 0xE04E},
        Entry{"speaker.fill", 0xE04E},
        Entry{"speaker.wave.1", 0xE04D},
        Entry{"speaker.wave.1.fill", 0xE04D},
        Entry{"speaker.wave.2", 0xE050},
        Entry{"speaker.wave.2.fill", 0xE050},
        Entry{"speaker.wave.3", 0xE050},
        Entry{"speaker.wave.3.fill", 0xE050},
        Entry{"speaker.slash", 0xE04F},
        Entry{"speaker.slash.fill", 0xE04F},
        Entry{"music.note", 0xE405},
        Entry{"music.note.list", 0xE03D},
        Entry{"mic", 0xE029},
        Entry{"mic.fill", 0xE029},
        Entry{"mic.slash", 0xE02B},
        Entry{"mic.slash.fill", 0xE02B},
        Entry{"headphones", 0xF01F},
        Entry{"radio", 0xE03E},
        Entry{"tv", 0xE333},
        Entry{"film", 0xE02C},
        Entry{"video", 0xE04B},
        Entry{"video.fill", 0xE04B},
        // Marks and simple shapes.
        Entry{"star", 0xE83A},
        Entry{"star.fill", 0xE838},
        Entry{"star.leadinghalf.filled", 0xE839},
        Entry{"heart", 0xE87E},
        Entry{"heart.fill", 0xE87D},
        Entry{"circle", 0xE836},
        Entry{"circle.fill", 0xEF4A},
        Entry{"square", 0xE835},
        Entry{"checkmark.square", 0xE834},
        Entry{"checkmark", 0xE5CA},
        Entry{"checkmark.circle", 0xE92D},
        Entry{"checkmark.circle.fill", 0xE86C},
        Entry{"xmark", 0xE5CD},
        Entry{"xmark.circle", 0xE888},
        Entry{"xmark.circle.fill", 0xE5C9},
        Entry{"plus", 0xE145},
        Entry{"plus.circle", 0xE148},
        Entry{"plus.circle.fill", 0xE147},
        Entry{"minus", 0xE15B},
        Entry{"minus.circle", 0xE15D},
        Entry{"minus.circle.fill", 0xE15C},
        Entry{"info.circle", 0xE88F},
        Entry{"info.circle.fill", 0xE88E},
        Entry{"exclamationmark.triangle", 0xE002},
        Entry{"exclamationmark.triangle.fill", 0xE002},
        Entry{"exclamationmark.circle", 0xE001},
        Entry{"exclamationmark.circle.fill", 0xE000},
        Entry{"questionmark.circle", 0xE8FD},
        Entry{"questionmark.circle.fill", 0xE887},
        Entry{"ellipsis", 0xE5D3},
        Entry{"flag", 0xE153},
        Entry{"flag.fill", 0xE153},
        Entry{"bookmark", 0xE867},
        Entry{"bookmark.fill", 0xE866},
        Entry{"tag", 0xE9EF},
        Entry{"tag.fill", 0xE9EF},
        Entry{"pin", 0xF10D},
        Entry{"pin.fill", 0xF10D},
        Entry{"eye", 0xE8F4},
        Entry{"eye.slash", 0xE8F5},
        Entry{"hand.thumbsup", 0xE8DC},
        Entry{"hand.thumbsup.fill", 0xE8DC},
        Entry{"hand.thumbsdown", 0xE8DB},
        Entry{"hand.thumbsdown.fill", 0xE8DB},
        // Navigation.
        Entry{"chevron.left", 0xE5CB},
        Entry{"chevron.right", 0xE5CC},
        Entry{"chevron.up", 0xE5CE},
        Entry{"chevron.down", 0xE5CF},
        Entry{"arrow.left", 0xE5C4},
        Entry{"arrow.right", 0xE5C8},
        Entry{"arrow.up", 0xE5D8},
        Entry{"arrow.down", 0xE5DB},
        Entry{"arrow.clockwise", 0xE5D5},
        Entry{"arrow.counterclockwise", 0xE419},
        Entry{"arrow.triangle.2.circlepath", 0xE627},
        Entry{"arrow.down.circle", 0xF181},
        Entry{"arrow.down.circle.fill", 0xF181},
        Entry{"arrow.up.circle", 0xF182},
        Entry{"arrow.up.circle.fill", 0xF182},
        Entry{"arrow.down.to.line", 0xF090},
        Entry{"arrow.up.right.square", 0xE89E},
        Entry{"square.and.arrow.up", 0xE6B8},
        Entry{"square.and.arrow.down", 0xF090},
        Entry{"line.3.horizontal", 0xE5D2},
        Entry{"list.bullet", 0xE241},
        Entry{"checklist", 0xE6B1},
        Entry{"house", 0xE88A},
        Entry{"house.fill", 0xE88A},
        Entry{"magnifyingglass", 0xE8B6},
        Entry{"link", 0xE157},
        Entry{"map", 0xE55B},
        Entry{"mappin", 0xE0C8},
        Entry{"mappin.and.ellipse", 0xE0C8},
        Entry{"globe", 0xE80B},
        Entry{"power", 0xE8AC},
        // Objects and places.
        Entry{"folder", 0xE2C7},
        Entry{"folder.fill", 0xE2C7},
        Entry{"calendar", 0xE935},
        Entry{"square.and.pencil", 0xE745},
        Entry{"pencil", 0xE3C9},
        Entry{"trash", 0xE92E},
        Entry{"trash.fill", 0xE872},
        Entry{"gear", 0xE8B8},
        Entry{"gearshape", 0xE8B8},
        Entry{"gearshape.fill", 0xE8B8},
        Entry{"bell", 0xE7F4},
        Entry{"bell.fill", 0xE7F4},
        Entry{"bell.slash", 0xE7F6},
        Entry{"person", 0xE7FD},
        Entry{"person.fill", 0xE7FD},
        Entry{"person.2", 0xE7FB},
        Entry{"person.crop.circle", 0xE853},
        Entry{"clock", 0xE8B5},
        Entry{"clock.fill", 0xE8B5},
        Entry{"timer", 0xE425},
        Entry{"stopwatch", 0xE425},
        Entry{"hourglass", 0xE88B},
        Entry{"alarm", 0xE855},
        Entry{"lock", 0xE897},
        Entry{"lock.fill", 0xE897},
        Entry{"lock.open", 0xE898},
        Entry{"envelope", 0xE158},
        Entry{"envelope.fill", 0xE158},
        Entry{"paperplane", 0xE163},
        Entry{"paperplane.fill", 0xE163},
        Entry{"cart", 0xE8CC},
        Entry{"creditcard", 0xE870},
        Entry{"gift", 0xE8F6},
        Entry{"camera", 0xE412},
        Entry{"photo", 0xE410},
        Entry{"phone", 0xE0CD},
        Entry{"message", 0xE0C9},
        Entry{"bubble.left", 0xE0CA},
        Entry{"doc", 0xE873},
        Entry{"doc.text", 0xE873},
        Entry{"doc.on.doc", 0xE14D},
        Entry{"book", 0xE865},
        Entry{"newspaper", 0xEF42},
        Entry{"paperclip", 0xE226},
        Entry{"chart.bar", 0xE26B},
        Entry{"chart.line.uptrend.xyaxis", 0xE8E5},
        Entry{"gauge", 0xE9E4},
        Entry{"lightbulb", 0xE0F0},
        Entry{"sparkles", 0xE65F},
        Entry{"keyboard", 0xE312},
        Entry{"printer", 0xE8AD},
        Entry{"desktopcomputer", 0xE30A},
        Entry{"laptopcomputer", 0xE31E},
        Entry{"iphone", 0xE32C},
        // Weather and status.
        Entry{"cloud", 0xE2BD},
        Entry{"cloud.fill", 0xE2BD},
        Entry{"icloud.and.arrow.down", 0xE2C0},
        Entry{"sun.max", 0xE518},
        Entry{"sun.max.fill", 0xE518},
        Entry{"moon", 0xE51C},
        Entry{"moon.fill", 0xE51C},
        Entry{"bolt", 0xEA0B},
        Entry{"bolt.fill", 0xEA0B},
        Entry{"flame", 0xEF55},
        Entry{"drop", 0xE798},
        Entry{"snowflake", 0xEB3B},
        Entry{"leaf", 0xEA35},
        Entry{"thermometer", 0xF076},
        Entry{"umbrella", 0xF1AD},
        Entry{"wifi", 0xE63E},
        Entry{"wifi.slash", 0xE648},
        Entry{"battery.100", 0xE1A4},
    };
    // The binary search in glyphs() relies on this order, and both compare names as string views,
    // byte by byte. A name therefore comes before the longer names it begins: play, play.circle,
    // play.circle.fill, play.fill, playpause. Changing one comparison without the other would make
    // listed names impossible to find.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}();

// Appends one code point as the three-byte UTF-8 form: the top four bits go in the first byte and
// six bits in each of the next two. U+E037 becomes EE 80 B7. Smaller values would need a shorter
// form and larger ones a fourth byte.
void appendUtf8(std::string& out, char32_t c) {
    // Every glyph here lies in the basic multilingual plane.
    out += static_cast<char>(0xE0 | (c >> 12));
    // The mask drops the four bits already written in the first byte. Without it U+F090 would give
    // C2 here, which cannot continue a character, instead of 82.
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

// Matches the whole name, case included, in about eight comparisons. The result owns its bytes, so
// it depends neither on the table nor on the argument.
std::optional<std::string> SymbolCatalog::glyphs(std::string_view systemName) {
    auto found = std::lower_bound(
        catalog.begin(), catalog.end(), systemName,
        [](const Entry& entry, std::string_view name) { return entry.name < name; });
    // The search gives the first name not less than the one asked for, which may be another name
    // or the end. A search for play.f stops at play.fill and is rejected by the comparison; zoom
    // runs past the last row, so the end has to be tested before the row is read.
    if (found == catalog.end() || found->name != systemName)
        return std::nullopt;
    std::string text;
    appendUtf8(text, found->first);
    // Encoding the zero would add the bytes E0 80 80, which are not valid UTF-8. For playpause the
    // text is six bytes, EE 80 B7 EE 80 B4, in drawing order.
    if (found->second != 0)
        appendUtf8(text, found->second);
    return text;
}

// Gives the names in sorted order, not in the order of the groups above. The vector is new on each
// call, but the views in it stay valid for the whole program.
std::vector<std::string_view> SymbolCatalog::names() {
    std::vector<std::string_view> names;
    for (const auto& entry : catalog)
        names.push_back(entry.name);
    return names;
}

}  // namespace ui::raster
