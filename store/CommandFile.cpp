#include "store/CommandFile.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace tavrinel {

std::optional<std::string> commandFileBody(std::string_view plugin, std::string_view action,
                                           foundation::Date at) {
    // The JSON writer would turn a non-finite number into null without complaint; the host
    // needs a number, so such a request is refused like any other unwritable value.
    if (!std::isfinite(at.timeIntervalSince1970)) {
        return std::nullopt;
    }
    nlohmann::json object = {
        {"plugin", std::string(plugin)},
        {"action", std::string(action)},
        {"at", at.timeIntervalSince1970},
    };
    try {
        // Compact, UTF-8 kept as is, and the strict handler refuses invalid UTF-8 instead of
        // writing it through or replacing it.
        return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;
    }
}

std::string commandFileName(foundation::Date at, const foundation::UUID& uuid) {
    // std::to_chars never consults the locale, unlike printf, whose "%.3f" writes a comma
    // under a Portuguese locale.
    char seconds[400];
    auto result = std::to_chars(std::begin(seconds), std::end(seconds), at.timeIntervalSince1970,
                                std::chars_format::fixed, 3);
    std::string name(seconds, result.ptr);
    name += '-';
    name += uuid.uuidString();
    name += ".json";
    return name;
}

}  // namespace tavrinel
