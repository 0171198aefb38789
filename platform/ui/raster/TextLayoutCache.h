#pragma once

#include "platform/ui/raster/TextLayout.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace ui::raster {

// The texts one measurer laid out, by their request. Layout measures a text several times while
// stacks share out space, often with the same request; shaping each distinct request once saves
// most of that work. Bounded: when full it starts again empty.
//
// Use it with FontLibrary::lock() held.
class TextLayoutCache {
  public:
    static constexpr std::size_t capacity = 256;

    // `canvas`: the one every text is drawn on (see TextLayout).
    explicit TextLayoutCache(Size canvas = TextLayout::anyCanvas) : canvas_(canvas) {}

    std::shared_ptr<const TextLayout> layout(const TextRequest& request);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

  private:
    struct Key {
        std::string text;
        double size;
        int weight;
        double tracking;
        int lineLimit;
        std::optional<double> maxWidth;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    // Whether `text` is valid UTF-8, remembering the last long text found valid: layout asks
    // about the same text many times, and checking it all each time would cost more than laying
    // out the part that shows.
    bool isValidUtf8(std::string_view text);

    Size canvas_;
    std::string lastValid_;
    std::unordered_map<Key, std::shared_ptr<const TextLayout>, KeyHash> entries_;
};

}  // namespace ui::raster
