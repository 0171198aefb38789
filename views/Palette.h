#pragma once

#include "platform/appearance/Color.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The colours every widget layout draws with: five named colours that follow the light or dark
// appearance, and the parser for the colour texts that plugins publish.
namespace tavrinel {

// A colour that resolves to `dark` (0xRRGGBB) under the dark appearance and to `light` under any
// other, including an appearance that is neither.
ui::Color adaptive(std::uint32_t light, std::uint32_t dark);

// The colour a text such as "#2747c8" names, or `fallback` for any text not accepted: absent,
// not exactly seven characters (user-perceived ones), not starting with "#", or whose six other
// characters are not a hexadecimal integer. As with the standard integer parser, one leading "+"
// or "-" may stand in place of the first digit; a negative value gives the bytes of its two's
// complement ("#-00001" is white). The result is fixed: it does not follow the appearance.
ui::Color colorFromHex(std::optional<std::string_view> hex, const ui::Color& fallback);

// Why colorFromHex does not accept `hex` (in Brazilian Portuguese, for the author of the text);
// absent when it does.
std::optional<std::string> colorTextFault(std::string_view hex);

// The palette, each colour created once per process on first use and shared afterwards.
const ui::Color& cobalt();  // #2747C8 / #8DA4FF: the default accent
const ui::Color& glaze();   // #FAFBFE / #171D3A: the widget background
const ui::Color& tile();    // #EEF1F9 / #0E1228: fills behind icons and progress tracks
const ui::Color& ink();     // #111C4A / #EEF1FB: primary text
const ui::Color& ink2();    // #53608F / #9AA5CF: secondary text

}  // namespace tavrinel
