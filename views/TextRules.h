#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrinel {

// A text field counts when it is present and holds at least one character.
inline bool isNonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty();
}

// Lower case for ASCII letters only; other bytes unchanged.
inline std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

}  // namespace tavrinel
