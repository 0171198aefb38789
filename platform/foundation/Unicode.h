#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace foundation {

// The number of user-perceived characters (extended grapheme clusters) in a UTF-8 text, as a
// string's character count: "e" followed by a combining accent is one, "\r\n" is one. Ill-formed
// UTF-8 counts one character per malformed sequence, so any byte string has a count.
std::size_t graphemeCount(std::string_view utf8);

// The text in capitals by full Unicode case mapping, the same under every locale: "ß" becomes
// "SS", and "i" becomes the plain "I" even under a Turkish locale. Ill-formed sequences become
// U+FFFD.
std::string uppercased(std::string_view utf8);

}  // namespace foundation
