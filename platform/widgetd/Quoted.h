#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace widgetd {

// `text` as an error message may quote it: in double quotes, its first `limit` characters at
// most, with quotes, backslashes, control characters and bytes that are not UTF-8 escaped
// (\", \\, \n, \t, \xNN). A longer text ends in "…" and says how many bytes it had, so that a
// refusal never echoes a huge or garbled argument back whole.
std::string quotedPrefix(std::string_view text, std::size_t limit = 64);

}  // namespace widgetd
