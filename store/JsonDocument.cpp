#include "store/detail/JsonDocument.h"

#include "store/JsonSyntax.h"

#include <string_view>

namespace tavrinel {
namespace detail {

std::optional<simdjson::dom::element> parseDocument(simdjson::dom::parser& parser,
                                                    const char* bytes, std::size_t size,
                                                    std::size_t capacity) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(bytes, size).starts_with(byteOrderMark)) {
        bytes += byteOrderMark.size();
        size -= byteOrderMark.size();
        capacity -= byteOrderMark.size();
    }
    if (parser.allocate(size, maxNestingDepth) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    simdjson::dom::element root;
    bool needsCopy = capacity - size < simdjson::SIMDJSON_PADDING;
    if (parser.parse(bytes, size, needsCopy).get(root) != simdjson::SUCCESS) {
        return std::nullopt;
    }
    return root;
}

}  // namespace detail

bool isWellFormedJson(std::string_view bytes) {
    simdjson::padded_string padded(bytes);
    simdjson::dom::parser parser;
    return detail::parseDocument(parser, padded.data(), padded.size(),
                                 padded.size() + simdjson::SIMDJSON_PADDING)
        .has_value();
}

}  // namespace tavrinel
