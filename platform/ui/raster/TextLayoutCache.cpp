#include "platform/ui/raster/TextLayoutCache.h"

#include <functional>
#include <string_view>

namespace ui::raster {

std::size_t TextLayoutCache::KeyHash::operator()(const Key& key) const {
    std::size_t hash = std::hash<std::string_view>{}(key.text);
    auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15 + (hash << 6); };
    mix(std::hash<double>{}(key.size));
    mix(std::hash<int>{}(key.weight));
    mix(std::hash<double>{}(key.tracking));
    mix(std::hash<int>{}(key.lineLimit));
    mix(key.maxWidth ? std::hash<double>{}(*key.maxWidth) : 1);
    return hash;
}

std::shared_ptr<const TextLayout> TextLayoutCache::layout(const TextRequest& request) {
    Key key{std::string(request.text), request.font.size, static_cast<int>(request.font.weight),
            request.tracking,          request.lineLimit, request.maxWidth};
    if (auto found = entries_.find(key); found != entries_.end())
        return found->second;
    if (entries_.size() >= capacity)
        entries_.clear();
    auto layout = std::make_shared<const TextLayout>(request);
    entries_.emplace(std::move(key), layout);
    return layout;
}

}  // namespace ui::raster
