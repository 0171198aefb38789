/*
 * Makes identifiers from 16 random bytes, with six bits overwritten to mark their kind, and prints
 * them as text.
 */
#include "platform/foundation/UUID.h"

#include "platform/foundation/RandomBytes.h"

namespace foundation {

std::optional<UUID> UUID::random() {
    Bytes bytes{};
    if (!randomBytes(bytes)) {
        return std::nullopt;
    }
    // Only the high half changes: 0xB7 becomes 0x47, so the third group starts with "4".
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1 (RFC 4122)
    return UUID(bytes);
}

std::string UUID::uuidString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
        // Four hyphens and 32 digits fill the 36 characters reserved.
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes_[index] >> 4]);
        text.push_back(digits[bytes_[index] & 0x0F]);
    }
    return text;
}

}  // namespace foundation
