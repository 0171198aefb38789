#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace tavrinel {

// Why a reader refused a file: the first fault it met, in the words an author of the file can
// act on. Filled only when a caller asks, so that reading for the widgets costs nothing more.
struct ReadFault {
    // Where the fault is: a JSON pointer (RFC 6901) to the member or element that failed, empty
    // for the document itself.
    std::string pointer;
    // The reason, in Brazilian Portuguese, like the rest of the command line.
    std::string message;
    // For a file that is not JSON at all: where the parser gave up (1-based; the column counts
    // characters). Absent when the place is not known.
    std::optional<std::size_t> line;
    std::optional<std::size_t> column;
};

}  // namespace tavrinel
