#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What `validate` finds in a group container: for each widget slot, what its widget will do
// and why, in the words of the file that makes it so.
namespace tavrinel::validation {

enum class Severity {
    error,    // the widget shows something broken: no plugins, the closed state, no picture
    warning,  // the widget shows something other than the author meant: a colour, a size, a button
    info,     // how the widget will show what it was given: a text cut short
};

// "error", "warning", "info": the words of the JSON output.
std::string_view name(Severity severity);

struct Finding {
    Severity severity = Severity::error;
    std::string file;     // relative to the group container, such as "widgets/index.json"
    std::string pointer;  // JSON pointer inside the file; empty for the file as a whole
    std::string message;  // in Brazilian Portuguese
    std::optional<std::size_t> line;    // for a file that is not JSON, when known
    std::optional<std::size_t> column;  // characters, 1-based
};

struct SlotReport {
    std::int64_t slot = 0;
    std::string kind;                   // the widget kind that shows the slot
    std::optional<std::string> plugin;  // the id of the plugin placed there, if any
    std::vector<Finding> findings;
};

struct Report {
    std::vector<Finding> findings;  // about the container and the index as a whole
    std::vector<SlotReport> slots;  // slots 1 to 8, in order

    // Whether anything a user would call broken was found.
    bool broken() const;
};

}  // namespace tavrinel::validation
