#include "platform/ui/raster/TextLayoutCache.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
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
    // As GLib's check would say, NUL characters included, several times faster on long texts.
    const bool valid = simdjson::validate_utf8(text.data(), text.size()) &&
                       std::memchr(text.data(), '\0', text.size()) == nullptr;
    return *texts_.emplace(std::string(text), valid).first;
}

std::shared_ptr<const TextLayout> TextLayoutCache::layout(const TextRequest& request) {
    // Keyed by the lines laid out, not the limit asked: a text with no limit and one asked for
    // more lines than the canvas shows are laid out alike.
    Key key{request.text,
            request.font.size,
            static_cast<int>(request.font.weight),
            request.tracking,
            TextLayout::linesLaidOut(request, canvas_),
            request.maxWidth};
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
    key.text = text;
    if (!layout) {
        // Stacks ask one text at one width for several line limits: the layout with the most
        // lines at that width lends its lines to the others.
        RelatedLayouts related;
        Key anyLimit = key;
        anyLimit.lineLimit = -1;
        auto widest = mostLines_.find(anyLimit);
        const bool lends = widest != mostLines_.end() &&
                           (widest->second.first == 0 ||
                            (key.lineLimit != 0 && widest->second.first >= key.lineLimit));
        if (lends)
            related.sameWidth = widest->second.second.get();
        // And at any width, the last one wrapped tells how many bytes a line takes.
        Key anyWidth = anyLimit;
        anyWidth.maxWidth = std::nullopt;
        const bool wraps = width && std::isfinite(*width) && TextLayout::pangoWidth(*width) > 0;
        auto wrapped = lastWrapped_.find(anyWidth);
        if (wraps && wrapped != lastWrapped_.end())
            related.wrapped = wrapped->second.get();

        layout = TextLayout::make(request, canvas_, valid, related);
        if (widest == mostLines_.end()) {
            mostLines_.emplace(anyLimit, std::make_pair(key.lineLimit, layout));
        } else if (!lends) {
            widest->second = {key.lineLimit, layout};
        }
        if (wraps)
            lastWrapped_.insert_or_assign(anyWidth, layout);
    }
    entries_.emplace(key, layout);
    return layout;
}

}  // namespace ui::raster
