#pragma once

#include <cstddef>
#include <string_view>

namespace ui::raster {

// The length of the longest start of `text` (valid UTF-8) of at most `bytes` that ends between
// two graphemes. A first grapheme longer than that (a letter under thousands of marks) is cut
// between two of its characters.
std::size_t graphemePrefix(std::string_view text, std::size_t bytes);

}  // namespace ui::raster
