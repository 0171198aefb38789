#include "platform/ui/raster/TextLayoutCache.h"

#include <cmath>
#include <functional>
#include <string_view>

namespace ui::raster {

std::size_t TextLayoutCache::KeyHash::operator()(const Key& key) const {
    // A long text is hashed by its length and ends: hashing all of it, every time layout asks,
    // would cost more than laying out the part of it that shows.
    constexpr std::size_t sample = 512;
    const std::string_view text = key.text;
    std::size_t hash = text.size() <= 2 * sample
                           ? std::hash<std::string_view>{}(text)
                           : std::hash<std::string_view>{}(text.substr(0, sample)) ^
                                 (std::hash<std::string_view>{}(text.substr(text.size() - sample)) +
                                  0x9e3779b97f4a7c15 + text.size());
    auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15 + (hash << 6); };
    mix(std::hash<double>{}(key.size));
    mix(std::hash<int>{}(key.weight));
    mix(std::hash<double>{}(key.tracking));
    mix(std::hash<int>{}(key.lineLimit));
    mix(key.maxWidth ? std::hash<double>{}(*key.maxWidth) : 1);
    return hash;
}

bool TextLayoutCache::isValidUtf8(std::string_view text) {
    constexpr std::size_t worthRemembering = 64 * 1024;
    if (text.size() >= worthRemembering && text == lastValid_)
        return true;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return false;
    if (text.size() >= worthRemembering)
        lastValid_ = text;
    return true;
}

std::shared_ptr<const TextLayout> TextLayoutCache::layout(const TextRequest& request) {
    Key key{std::string(request.text), request.font.size, static_cast<int>(request.font.weight),
            request.tracking,          request.lineLimit, request.maxWidth};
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
    if (!layout)
        layout = TextLayout::make(request, canvas_, isValidUtf8(request.text));
    if (entries_.size() >= capacity)
        entries_.clear();
    entries_.emplace(std::move(key), layout);
    return layout;
}

}  // namespace ui::raster
