#pragma once

#include <string_view>

namespace tavrinel {

// Whether `bytes` hold one well-formed JSON document under the readers' rules (UTF-8 only, no
// escaped lone surrogates, at most 64 levels deep, an optional UTF-8 byte order mark first),
// whatever its top-level value.
bool isWellFormedJson(std::string_view bytes);

}  // namespace tavrinel
