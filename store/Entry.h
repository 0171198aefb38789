#pragma once

#include "platform/foundation/Date.h"
#include "store/Records.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace tavrinel {

// What every layout draws: the slot's plugin and what it published, at one moment.
struct Entry {
    foundation::Date date;
    std::optional<PluginInfo> info;        // absent when the slot has no plugin
    std::optional<WidgetContent> content;  // absent without plugin, content file, or a readable one
    bool anyPlugin = false;                // the entry stands for a plugin
    bool preview = false;                  // the placeholder; drawn as if running
};

// {"date":T,"info":{...},"content":{...},"anyPlugin":B,"preview":B}, info and content left out
// when absent. Absent when the content cannot be written (a progress that is not finite).
std::optional<nlohmann::ordered_json> toJSON(const Entry& entry);

// The entry that toJSON wrote, read back under the records' strict rules. `date` is required;
// `anyPlugin` defaults to whether `info` is present and `preview` to false.
std::optional<Entry> entryFromJSON(std::string_view bytes);

// The same, in the form the widget system asks for.
inline bool fromJSON(std::string_view bytes, Entry& out) {
    auto entry = entryFromJSON(bytes);
    if (entry) {
        out = std::move(*entry);
    }
    return entry.has_value();
}

}  // namespace tavrinel
