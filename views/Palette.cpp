#include "views/Palette.h"

#include "platform/foundation/Unicode.h"

#include <cstdint>

namespace tavrinel {

namespace {

ui::RGBA fromRGB(std::uint64_t value) {
    auto byte = [&](int shift) { return static_cast<double>((value >> shift) & 0xFF) / 255.0; };
    return ui::RGBA{byte(16), byte(8), byte(0), 1};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The standard integer parser in radix 16: an optional "+" or "-", then one or more digits and
// nothing else. At most six characters reach it, so the value always fits.
std::optional<std::int64_t> parseHexInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char c : text) {
        int digit = hexDigit(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

ui::Color adaptive(std::uint32_t light, std::uint32_t dark) {
    return ui::Color::dynamic([light, dark](ui::Appearance appearance) {
        auto match =
            ui::bestMatch(appearance, {ui::AppearanceName::aqua, ui::AppearanceName::darkAqua});
        return fromRGB(match == ui::AppearanceName::darkAqua ? dark : light);
    });
}

namespace {

// The one reading of a colour text: its value, or why it has none. The widgets use the value,
// the validation tools the reason.
struct ColorText {
    std::optional<std::int64_t> value;
    const char* fault = nullptr;
};

ColorText readColorText(std::string_view hex) {
    if (foundation::graphemeCount(hex) != 7) {
        return {std::nullopt, "não tem exatamente 7 caracteres"};
    }
    if (hex.front() != '#') {
        return {std::nullopt, "não começa com \"#\""};
    }
    // A "#" that starts a longer character (followed by a combining mark) leaves a non-digit
    // behind it, which the parser refuses.
    auto value = parseHexInteger(hex.substr(1));
    if (!value) {
        return {std::nullopt, "os seis caracteres depois de \"#\" não são hexadecimais"};
    }
    return {value, nullptr};
}

}  // namespace

std::optional<std::string> colorTextFault(std::string_view hex) {
    auto read = readColorText(hex);
    if (read.value) {
        return std::nullopt;
    }
    return std::string(read.fault);
}

ui::Color colorFromHex(std::optional<std::string_view> hex, const ui::Color& fallback) {
    if (!hex) {
        return fallback;
    }
    auto value = readColorText(*hex).value;
    if (!value) {
        return fallback;
    }
    ui::RGBA rgb = fromRGB(static_cast<std::uint64_t>(*value));
    return ui::Color::sRGB(rgb.red, rgb.green, rgb.blue, 1);
}

// Function-local statics are initialised once, even when first used by several threads at once.
const ui::Color& cobalt() {
    static const ui::Color color = adaptive(0x2747C8, 0x8DA4FF);
    return color;
}

const ui::Color& glaze() {
    static const ui::Color color = adaptive(0xFAFBFE, 0x171D3A);
    return color;
}

const ui::Color& tile() {
    static const ui::Color color = adaptive(0xEEF1F9, 0x0E1228);
    return color;
}

const ui::Color& ink() {
    static const ui::Color color = adaptive(0x111C4A, 0xEEF1FB);
    return color;
}

const ui::Color& ink2() {
    static const ui::Color color = adaptive(0x53608F, 0x9AA5CF);
    return color;
}

}  // namespace tavrinel
