#pragma once

// The one place that knows the JSON parser. Only .cpp files include it: simdjson is a large header.

#include <simdjson.h>

#include <cstddef>
#include <optional>

namespace tavrinel {
struct ReadFault;
}

namespace tavrinel::detail {

// Documents nested deeper than this are unreadable: the limit keeps hostile files from costing
// stack or memory, and no record of ours needs more than four levels.
inline constexpr std::size_t maxNestingDepth = 64;

// Parses one whole document. `capacity` is the size of the buffer behind `bytes`, which must
// hold at least simdjson::SIMDJSON_PADDING readable bytes after `size`. A UTF-8 byte order mark
// before the document is skipped; any other fault (not JSON, bytes that are not UTF-8, an escaped
// lone surrogate, too deep) gives nothing, and says why in `why` when it is not null.
std::optional<simdjson::dom::element> parseDocument(simdjson::dom::parser& parser,
                                                    const char* bytes, std::size_t size,
                                                    std::size_t capacity, ReadFault* why = nullptr);

}  // namespace tavrinel::detail
