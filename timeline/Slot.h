#pragma once

#include <concepts>
#include <cstdint>
#include <string>

namespace tavrinel {

// A slot marker: a type that answers its slot number. The eight markers below are the only ones.
template <typename S>
concept Slot = requires {
    { S::number() } -> std::same_as<std::int64_t>;
};

struct Slot1 {
    static constexpr std::int64_t number() { return 1; }
};
struct Slot2 {
    static constexpr std::int64_t number() { return 2; }
};
struct Slot3 {
    static constexpr std::int64_t number() { return 3; }
};
struct Slot4 {
    static constexpr std::int64_t number() { return 4; }
};
struct Slot5 {
    static constexpr std::int64_t number() { return 5; }
};
struct Slot6 {
    static constexpr std::int64_t number() { return 6; }
};
struct Slot7 {
    static constexpr std::int64_t number() { return 7; }
};
struct Slot8 {
    static constexpr std::int64_t number() { return 8; }
};

// The widget kind of a slot: "tavrinel.slot." and the number in decimal.
inline std::string widgetKind(std::int64_t slot) {
    return "tavrinel.slot." + std::to_string(slot);
}

}  // namespace tavrinel
