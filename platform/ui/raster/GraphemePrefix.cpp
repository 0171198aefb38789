#include "platform/ui/raster/GraphemePrefix.h"

#include <pango/pango.h>

#include <algorithm>
#include <vector>

namespace ui::raster {

std::size_t graphemePrefix(std::string_view text, std::size_t bytes) {
    if (bytes >= text.size())
        return text.size();
    // Whether a grapheme ends before a character depends on that character, so the breaks are
    // found in a window reaching a little past the cut.
    std::size_t window = std::min(text.size(), bytes + 16);
    while (window < text.size() && (static_cast<unsigned char>(text[window]) & 0xC0) == 0x80)
        ++window;
    // And starting a little before it, right after an ASCII character other than a carriage
    // return: no grapheme rule looks back across one (no sequence that joins characters into one
    // grapheme holds it), so every break found after the start is one of the whole text's too.
    // A long text is so spared finding the graphemes of all that comes before the cut.
    std::size_t start = bytes > 256 ? bytes - 256 : 0;
    while (start > 0 &&
           !(static_cast<unsigned char>(text[start - 1]) < 0x80 && text[start - 1] != '\r'))
        --start;
    for (;; start = 0) {
        const std::string_view part = text.substr(start, window - start);
        const int characters = static_cast<int>(g_utf8_strlen(part.data(), part.size()));
        std::vector<PangoLogAttr> attributes(static_cast<std::size_t>(characters) + 1);
        pango_get_log_attrs(part.data(), static_cast<int>(part.size()), -1,
                            pango_language_from_string("pt-br"), attributes.data(), characters + 1);
        std::size_t best = 0;
        std::size_t lastCharacter = 0;
        const char* at = part.data();
        for (int i = 0; i < characters; ++i, at = g_utf8_next_char(at)) {
            const auto offset = static_cast<std::size_t>(at - part.data());
            if (offset + start > bytes)
                break;
            lastCharacter = offset;
            if (attributes[i].is_cursor_position)
                best = offset;
        }
        if (best > 0)
            return start + best;
        if (start == 0)
            return std::max<std::size_t>(lastCharacter, 1);
    }
}

}  // namespace ui::raster
