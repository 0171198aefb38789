/*
 * Escapes the path as it is set but joins the parts only in url(), so the rules tying path to host
 * hold whatever order the setters ran in.
 */
#include "platform/foundation/URLComponents.h"

namespace foundation {
namespace {

// RFC 3986 pchar plus "/": unreserved, sub-delims, ":" and "@". ASCII only, whatever the locale.
bool allowedInPath(unsigned char byte) {
    constexpr std::string_view punctuation = "-._~!$&'()*+,;=:@/";
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= '0' && byte <= '9') ||
           (byte != 0 && punctuation.find(static_cast<char>(byte)) != std::string_view::npos);
}

}  // namespace

void URLComponents::setPath(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    path_.clear();
    for (char c : path) {
        auto byte = static_cast<unsigned char>(c);
        if (allowedInPath(byte)) {
            path_.push_back(c);
        } else {
            path_.push_back('%');
            // High half first: byte 0xE9 splits into 14 and 9 and becomes %E9.
            path_.push_back(hex[byte >> 4]);
            path_.push_back(hex[byte & 0x0F]);
        }
    }
}

std::optional<std::string> URLComponents::url() const {
    if (host_) {
        // A path "a/b" after host "h" would give "//ha/b", which names the host "ha".
        if (!path_.empty() && path_.front() != '/') {
            return std::nullopt;
        }
    } else if (path_.starts_with("//")) {
        // With no host, a leading "//" would make the path's first segment read as one.
        return std::nullopt;
    }
    std::string result;
    if (!scheme_.empty()) {
        result += scheme_ + ":";
    }
    if (host_) {
        result += "//" + *host_;
    }
    result += path_;
    return result;
}

}  // namespace foundation
