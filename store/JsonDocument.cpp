#include "store/detail/JsonDocument.h"

#include "store/JsonSyntax.h"
#include "store/ReadFault.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <string_view>

namespace tavrinel {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNumberCharacter(char c) {
    return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Whether an integer literal's digits (no sign) name a value that fits a signed or an unsigned
// 64-bit integer, the two kinds the parser holds whole numbers in.
bool fitsSixtyFourBits(std::string_view digits, bool negative) {
    constexpr std::string_view largestUnsigned = "18446744073709551615";
    constexpr std::string_view largestNegativeMagnitude = "9223372036854775808";
    const std::string_view limit = negative ? largestNegativeMagnitude : largestUnsigned;
    return digits.size() != limit.size() ? digits.size() < limit.size() : digits <= limit;
}

// The parser refuses a whole document over one integer literal beyond 64 bits, wherever it
// stands, with the error it gives malformed numbers. Such a literal is still a JSON number: a
// decimal field reads it as a double, a whole number field finds it out of range, a member no
// record defines is ignored. So the document is read again with each such literal followed by
// ".0", which makes it a decimal literal of the same value, every other byte unchanged: the same
// parser then applies the same rules to all the rest. Appending to a literal that is malformed
// anyway keeps it malformed. Absent when the document holds no such literal.
std::optional<std::string> withBigIntegersAsDecimals(std::string_view bytes) {
    bool found = false;
    std::string rewritten;
    rewritten.reserve(bytes.size() + bytes.size() / 8);
    bool inText = false;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (inText) {
            // An escape's second character may be a quotation mark; it ends nothing.
            const std::size_t length = c == '\\' ? 2 : 1;
            rewritten.append(bytes.substr(i, length));
            inText = c != '"';
            i += length;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            rewritten.push_back(c);
            inText = c == '"';
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < bytes.size() && isNumberCharacter(bytes[end])) {
            ++end;
        }
        const std::string_view token = bytes.substr(i, end - i);
        rewritten.append(token);
        const bool negative = token.front() == '-';
        const std::string_view digits = token.substr(negative ? 1 : 0);
        const bool isIntegerLiteral =
            !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
        if (isIntegerLiteral && !fitsSixtyFourBits(digits, negative)) {
            rewritten.append(".0");
            found = true;
        }
        i = end;
    }
    if (!found) {
        return std::nullopt;
    }
    return rewritten;
}

// What a parser's refusal means to the file's author.
std::string syntaxMessage(simdjson::error_code error) {
    switch (error) {
        case simdjson::EMPTY:
            return "o arquivo está vazio";
        case simdjson::DEPTH_ERROR:
            return "o documento tem mais de 64 níveis de aninhamento";
        case simdjson::UTF8_ERROR:
            return "o arquivo não está em UTF-8";
        case simdjson::STRING_ERROR:
        case simdjson::UNESCAPED_CHARS:
            return "um texto tem um escape inválido ou um caractere de controle";
        case simdjson::UNCLOSED_STRING:
            return "um texto não termina com aspas";
        case simdjson::NUMBER_ERROR:
        case simdjson::NUMBER_OUT_OF_RANGE:
            return "um número é inválido ou grande demais";
        case simdjson::T_ATOM_ERROR:
        case simdjson::F_ATOM_ERROR:
        case simdjson::N_ATOM_ERROR:
            return "uma palavra não é true, false nem null";
        case simdjson::CAPACITY:
        case simdjson::MEMALLOC:
            return "o arquivo é grande demais";
        default:
            return "o arquivo não é JSON válido";
    }
}

// Where a document stops being JSON. The readers' parser does not say, so another parser finds
// the place; it only locates what the readers' parser already refused, and when it finds no
// fault of its own (the two differ on depth, for one) the place is left unknown.
void locateSyntaxError(std::string_view bytes, ReadFault& why) {
    std::size_t offset = 0;
    try {
        auto parsed = nlohmann::json::parse(bytes);
        return;
    } catch (const nlohmann::json::parse_error& error) {
        offset = error.byte == 0 ? 0 : std::min(error.byte - 1, bytes.size());
    } catch (const std::exception&) {
        return;
    }
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    why.line = line;
    why.column = column;
}

void explain(ReadFault* why, simdjson::error_code error, std::string_view bytes) {
    if (!why) {
        return;
    }
    why->message = syntaxMessage(error);
    if (error != simdjson::DEPTH_ERROR && error != simdjson::EMPTY) {
        locateSyntaxError(bytes, *why);
    }
}

// A parser kept between documents keeps its buffers when they are large enough already.
bool ensureCapacity(simdjson::dom::parser& parser, std::size_t size) {
    if (parser.capacity() >= size && parser.max_depth() == detail::maxNestingDepth) {
        return true;
    }
    return parser.allocate(size, detail::maxNestingDepth) == simdjson::SUCCESS;
}

}  // namespace

namespace detail {

std::optional<simdjson::dom::element> parseDocument(simdjson::dom::parser& parser,
                                                    const char* bytes, std::size_t size,
                                                    std::size_t capacity, ReadFault* why) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (std::string_view(bytes, size).starts_with(byteOrderMark)) {
        bytes += byteOrderMark.size();
        size -= byteOrderMark.size();
        capacity -= byteOrderMark.size();
    }
    if (!ensureCapacity(parser, size)) {
        explain(why, simdjson::MEMALLOC, {});
        return std::nullopt;
    }
    simdjson::dom::element root;
    bool needsCopy = capacity - size < simdjson::SIMDJSON_PADDING;
    auto error = parser.parse(bytes, size, needsCopy).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        auto rewritten = withBigIntegersAsDecimals({bytes, size});
        if (!rewritten) {
            explain(why, error, {bytes, size});
            return std::nullopt;
        }
        // The document keeps none of its input: the rewritten text may go once it is parsed.
        simdjson::padded_string padded(*rewritten);
        rewritten.reset();
        if (!ensureCapacity(parser, padded.size())) {
            explain(why, simdjson::MEMALLOC, {});
            return std::nullopt;
        }
        error = parser.parse(padded).get(root);
    }
    if (error != simdjson::SUCCESS) {
        explain(why, error, {bytes, size});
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
