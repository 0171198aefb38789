#pragma once

#include "platform/ui/raster/TextLayout.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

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
    void clear() {
        lastWrapped_.clear();
        mostLines_.clear();
        entries_.clear();
        texts_.clear();
    }
    std::size_t size() const { return entries_.size(); }

  private:
    // A request's fields, its text a view: of the request's own text to look an entry up, of the
    // cache's copy in a stored key.
    struct Key {
        std::string_view text;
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
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };

    // The cache's one copy of `text`, made on its first layout, and whether it is valid UTF-8,
    // checked then: layout asks about the same text many times, at many widths, and copying or
    // checking a long one each time would cost more than laying out the part that shows.
    const std::pair<const std::string, bool>& stored(std::string_view text);

    Size canvas_;
    // Texts first, so that they outlive the keys viewing them.
    std::unordered_map<std::string, bool, TextHash, std::equal_to<>> texts_;
    std::unordered_map<Key, std::shared_ptr<const TextLayout>, KeyHash> entries_;
    // By request without its line limit (-1): the lines laid out (0 for all) and the layout
    // of the request with the most.
    std::unordered_map<Key, std::pair<int, std::shared_ptr<const TextLayout>>, KeyHash> mostLines_;
    // By request without its line limit and width: the last layout wrapped at a width.
    std::unordered_map<Key, std::shared_ptr<const TextLayout>, KeyHash> lastWrapped_;
};

}  // namespace ui::raster
