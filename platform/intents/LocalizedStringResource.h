#pragma once

#include <string>
#include <string_view>

namespace appintents {

// A text shown to the user, looked up by `key` in the program's string tables when it is shown;
// `defaultValue` stands in when no table has the key.
struct LocalizedStringResource {
    std::string key;
    std::string defaultValue;

    // The usual form: the development-language text is both the key and the default value.
    LocalizedStringResource(const char* text) : key(text), defaultValue(text) {}
    LocalizedStringResource(std::string_view text) : key(text), defaultValue(text) {}
    LocalizedStringResource(std::string_view lookupKey, std::string_view fallback)
        : key(lookupKey), defaultValue(fallback) {}

    bool operator==(const LocalizedStringResource&) const = default;
};

}  // namespace appintents
