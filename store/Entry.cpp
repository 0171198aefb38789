/*
 * Converts an entry to JSON and back. Both directions hand the plugin record and the content
 * record to the store's own writers and readers, and one part that fails makes the whole
 * conversion fail, so no partial entry comes out.
 */
#include "store/Entry.h"

#include "store/RecordReader.h"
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
        if (!content) {
            return std::nullopt;
        }
        object["content"] = std::move(*content);
    }
    object["anyPlugin"] = entry.anyPlugin;
    object["preview"] = entry.preview;
    return object;
}

std::optional<Entry> entryFromJSON(std::string_view bytes) {
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // fails the next check.
    auto object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object() || !object.contains("date") || !object["date"].is_number()) {
        return std::nullopt;
    }
    Entry entry{.date = foundation::Date{object["date"].get<double>()}};
    // The records are read by the store's own readers, so they obey the same rules as files.
    if (auto info = object.find("info"); info != object.end() && !info->is_null()) {
        entry.info = readPluginInfo(info->dump());
        if (!entry.info) {
            return std::nullopt;
        }
    }
    if (auto content = object.find("content"); content != object.end() && !content->is_null()) {
        entry.content = readWidgetContent(content->dump());
        if (!entry.content) {
            return std::nullopt;
        }
    }
    // The default has to be set before the loop, which overwrites it only when the member is
    // present.
    entry.anyPlugin = entry.info.has_value();
    for (auto [name, field] :
         {std::pair{"anyPlugin", &entry.anyPlugin}, std::pair{"preview", &entry.preview}}) {
        if (auto value = object.find(name); value != object.end()) {
            // A null is refused here, while a null info or content counts as absent.
            if (!value->is_boolean()) {
                return std::nullopt;
            }
            *field = value->get<bool>();
        }
    }
    return entry;
}

}  // namespace tavrinel
