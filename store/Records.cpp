/*
 * Hashes rows, actions and plugin entries by folding their fields one after another into a seed
 * that starts at zero. Each hash covers the same fields that the record's defaulted equality
 * compares, so equal records hash alike.
 */
#include "store/Records.h"

#include <functional>
#include <string_view>

namespace {

// Boost's hash_combine mixing step.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Hashes first, then mixes: for a std::size_t the plain overload above is preferred to this
// template, which ends the chain of calls.
template <typename T>
void combine(std::size_t& seed, const T& value) {
    combine(seed, std::hash<T>{}(value));
}

// An absent field hashes apart from every present one, the empty text included.
template <typename T>
void combine(std::size_t& seed, const std::optional<T>& value) {
    combine(seed, value.has_value());
    if (value) {
        combine(seed, *value);
    }
}

void combine(std::size_t& seed, const std::vector<std::string>& values) {
    combine(seed, values.size());
    for (const auto& value : values) {
        combine(seed, value);
    }
}

// Needed beside the optional template, which cannot see the list overload declared after it and
// would ask for a std::hash of a vector, which the standard library lacks.
void combine(std::size_t& seed, const std::optional<std::vector<std::string>>& values) {
    combine(seed, values.has_value());
    if (values) {
        combine(seed, *values);
    }
}

}  // namespace

std::size_t std::hash<tavrinel::Row>::operator()(const tavrinel::Row& row) const noexcept {
    std::size_t seed = 0;
    combine(seed, row.text);
    combine(seed, row.detail);
    return seed;
}

std::size_t std::hash<tavrinel::Action>::operator()(const tavrinel::Action& action) const noexcept {
    std::size_t seed = 0;
    combine(seed, action.id);
    combine(seed, action.title);
    combine(seed, action.symbol);
    return seed;
}

std::size_t std::hash<tavrinel::PluginInfo>::operator()(
    const tavrinel::PluginInfo& info) const noexcept {
    std::size_t seed = 0;
    combine(seed, info.id);
    combine(seed, info.slot);
    combine(seed, info.name);
    combine(seed, info.plugin);
    combine(seed, info.icon);
    combine(seed, info.description);
    combine(seed, info.accent);
    combine(seed, info.sizes);
    return seed;
}
