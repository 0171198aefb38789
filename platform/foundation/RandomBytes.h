#pragma once

#include <cstdint>
#include <span>

namespace foundation {

// Fills `bytes` from the kernel's cryptographically secure generator (getrandom), waiting only
// while the generator is not yet seeded at boot. False when the kernel gives no randomness,
// which leaves `bytes` unspecified.
[[nodiscard]] bool randomBytes(std::span<std::uint8_t> bytes);

}  // namespace foundation
