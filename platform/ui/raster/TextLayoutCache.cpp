#include "platform/ui/raster/TextLayoutCache.h"

#include <cmath>
#include <functional>
#include <string_view>

namespace ui::raster {

std::size_t TextLayoutCache::TextHash::operator()(std::string_view text) const {
    // A long text is hashed by its length and ends: hashing all of it, every time layout asks,
    // would cost more than laying out the part of it that shows.
    constexpr std::size_t sample = 512;
    if (text.size() <= 2 * sample) {
        return std::hash<std::string_view>{}(text);
    }
    return std::hash<std::string_view>{}(text.substr(0, sample)) ^
           (std::hash<std::string_view>{}(text.substr(text.size() - sample)) + 0x9e3779b97f4a7c15 +
            text.size());
}

std::size_t TextLayoutCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = TextHash{}(key.text);
    auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15 + (hash << 6); };
    mix(std::hash<double>{}(key.size));
    mix(std::hash<int>{}(key.weight));
    mix(std::hash<double>{}(key.tracking));
    mix(std::hash<int>{}(key.lineLimit));
    mix(key.maxWidth ? std::hash<double>{}(*key.maxWidth) : 1);
    return hash;
}

const std::pair<const std::string, bool>& TextLayoutCache::stored(std::string_view text) {
    if (auto found = texts_.find(text); found != texts_.end()) {
        return *found;
    }
    const bool valid = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    return *texts_.emplace(std::string(text), valid).first;
}

std::shared_ptr<const TextLayout> TextLayoutCache::layout(const TextRequest& request) {
    Key key{request.text,     request.font.size, static_cast<int>(request.font.weight),
            request.tracking, request.lineLimit, request.maxWidth};
    if (auto found = entries_.find(key); found != entries_.end())
        return found->second;

    std::shared_ptr<const TextLayout> layout;
    // Most texts fit the width they are offered on one line: then they are laid out exactly as
    // at their ideal width, which layout asks for too, and one shaping serves both.
    const auto& width = request.maxWidth;
    if (width && std::isfinite(*width) && TextLayout::pangoWidth(*width) > 0) {
        TextRequest ideal = request;
        ideal.maxWidth = std::nullopt;
        auto unwrapped = this->layout(ideal);
        if (!unwrapped->truncated() && !unwrapped->partial() &&
            std::lround(unwrapped->width() * PANGO_SCALE) <= TextLayout::pangoWidth(*width)) {
            layout = std::move(unwrapped);
        }
    }
    if (entries_.size() >= capacity)
        clear();
    const auto& [text, valid] = stored(request.text);
    if (!layout)
        layout = TextLayout::make(request, canvas_, valid);
    key.text = text;
    entries_.emplace(key, layout);
    return layout;
}

}  // namespace ui::raster
