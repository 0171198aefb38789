#include "platform/foundation/URLComponents.h"

#include <cctype>

namespace foundation {
namespace {

// RFC 3986 pchar plus "/": unreserved, sub-delims, ":" and "@".
bool allowedInPath(unsigned char byte) {
    if (std::isalnum(byte) != 0 && byte < 0x80) {
        return true;
    }
    switch (byte) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '/':
            return true;
        default:
            return false;
    }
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
            path_.push_back(hex[byte >> 4]);
            path_.push_back(hex[byte & 0x0F]);
        }
    }
}

std::optional<std::string> URLComponents::url() const {
    if (host_) {
        if (!path_.empty() && path_.front() != '/') {
            return std::nullopt;
        }
    } else if (path_.starts_with("//")) {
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
