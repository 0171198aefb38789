#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace foundation {

// A universally unique identifier of 128 bits.
class UUID {
  public:
    using Bytes = std::array<std::uint8_t, 16>;

    explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4, variant 1) identifier from the kernel's secure generator.
    // Absent only when the kernel gives no randomness.
    static std::optional<UUID> random();

    const Bytes& bytes() const { return bytes_; }

    // The canonical text: 36 characters, upper-case hexadecimal digits grouped 8-4-4-4-12 by
    // hyphens, for example "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;

    auto operator<=>(const UUID&) const = default;

  private:
    Bytes bytes_;
};

}  // namespace foundation
