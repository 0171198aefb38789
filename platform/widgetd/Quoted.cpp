/*
 * Builds the quoted text in one pass, deciding at each byte whether it is escaped, copied, or
 * starts a UTF-8 sequence copied whole. A byte that starts no valid sequence is escaped alone and
 * reading resumes at the next one.
 */
#include "platform/widgetd/Quoted.h"

#include <cstdio>

namespace widgetd {
namespace {

// The length of the UTF-8 sequence starting `text`, or 0 when it is not a well-formed one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(0);
    // C0 and C1 could only start overlong forms, 80 to BF only continue a sequence, and F5 upward
    // would pass U+10FFFF.
    std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t index = 1; index < length; ++index) {
        if ((byte(index) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // The second byte settles the remaining cases: E0 80 is overlong, ED A0 80 would be the
    // surrogate U+D800, and F4 90 would start U+110000.
    const unsigned char second = byte(1);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90)) {
        return 0;
    }
    return length;
}

void appendByte(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

}  // namespace

std::string quotedPrefix(std::string_view text, std::size_t limit) {
    std::string out = "\"";
    std::size_t characters = 0;
    std::size_t index = 0;
    while (index < text.size() && characters < limit) {
        const auto byte = static_cast<unsigned char>(text[index]);
        // A whole sequence or one escaped byte counts as one, so the output can hold more bytes
        // than limit.
        ++characters;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            appendByte(out, byte);
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else if (std::size_t length = sequenceLength(text.substr(index)); length > 0) {
            out.append(text.substr(index, length));
            index += length;
            continue;
        } else {
            appendByte(out, byte);
        }
        ++index;
    }
    out += '"';
    // True only when the limit stopped the loop: "abcdef" with limit 3 gives "abc"… (6 bytes).
    if (index < text.size()) {
        out += "… (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

}  // namespace widgetd
