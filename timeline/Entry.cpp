/*
 * Turns a timeline entry into an ordered JSON object, omitting the info and content keys when the
 * entry lacks them.
 */
#include "timeline/Entry.h"

#include "store/RecordWriter.h"

#include <nlohmann/json.hpp>

namespace tavrinel {

std::optional<nlohmann::ordered_json> toJSON(const Entry& entry) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["date"] = entry.date.timeIntervalSince1970;
    if (entry.info) {
        object["info"] = toJSON(*entry.info);
    }
    if (entry.content) {
        auto content = toJSON(*entry.content);
        // Content that cannot be converted fails the whole entry, so it is never mistaken for an
        // entry without content.
        if (!content) {
            return std::nullopt;
        }
        object["content"] = std::move(*content);
    }
    object["anyPlugin"] = entry.anyPlugin;
    object["preview"] = entry.preview;
    return object;
}

}  // namespace tavrinel
