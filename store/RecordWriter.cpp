/*
 * Turns the records into JSON text in two stages. The toJSON overloads build an ordered tree, with
 * local helpers for rows, actions, lists and optional members; serialize then turns a finished
 * tree into text. writeIndex and writeWidgetContent chain the two. The tree keeps members in
 * insertion order, so the order of the assignments in each toJSON is the order in the published
 * file.
 */
#include "store/RecordWriter.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tavrinel {
namespace {

using Json = nlohmann::ordered_json;

Json toJSON(const Row& row) {
    Json object = Json::object();
    object["text"] = row.text;
    if (row.detail) {
        object["detail"] = *row.detail;
    }
    return object;
}

Json toJSON(const Action& action) {
    Json object = Json::object();
    object["id"] = action.id;
    object["title"] = action.title;
    if (action.symbol) {
        object["symbol"] = *action.symbol;
    }
    return object;
}

// Both list overloads must stay above putOptional: its call with a list of strings has only std
// for argument-dependent lookup, so it finds just those declared before it.
template <typename T>
Json toJSON(const std::vector<T>& values) {
    Json array = Json::array();
    for (const auto& value : values) {
        array.push_back(toJSON(value));
    }
    return array;
}

Json toJSON(const std::vector<std::string>& values) {
    return Json(values);
}

template <typename T>
void putOptional(Json& object, const char* name, const std::optional<T>& value) {
    // Tests presence, not truth: a `running` that holds false is written as "running":false, and
    // an empty text as "".
    if (value) {
        object[name] = *value;
    }
}

// Being more specialized, this overload wins over the one above for lists, so rows and actions go
// through toJSON.
template <typename T>
void putOptional(Json& object, const char* name, const std::optional<std::vector<T>>& values) {
    if (values) {
        object[name] = toJSON(*values);
    }
}

}  // namespace

std::optional<std::string> serialize(const nlohmann::ordered_json& value) {
    try {
        // Indent -1 gives a single line, and false leaves non-ASCII text unescaped. The strict
        // handler throws on invalid UTF-8 instead of replacing or dropping bytes.
        return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
    } catch (const nlohmann::ordered_json::exception&) {
        return std::nullopt;
    }
}

nlohmann::ordered_json toJSON(const PluginInfo& info) {
    Json object = Json::object();
    object["id"] = info.id;
    putOptional(object, "slot", info.slot);
    object["name"] = info.name;
    putOptional(object, "plugin", info.plugin);
    putOptional(object, "icon", info.icon);
    putOptional(object, "description", info.description);
    putOptional(object, "accent", info.accent);
    putOptional(object, "sizes", info.sizes);
    return object;
}

nlohmann::ordered_json toJSON(const Index& index) {
    // Starts as an array, not a default null value, so an index without plugins gives
    // {"plugins":[]}.
    Json plugins = Json::array();
    for (const auto& info : index.plugins) {
        plugins.push_back(toJSON(info));
    }
    Json object = Json::object();
    object["plugins"] = std::move(plugins);
    return object;
}

std::optional<nlohmann::ordered_json> toJSON(const WidgetContent& content) {
    // An absent progress passes; NaN or an infinity refuses the whole content.
    if (content.progress && !std::isfinite(*content.progress)) {
        return std::nullopt;
    }
    Json object = Json::object();
    object["plugin"] = content.plugin;
    putOptional(object, "name", content.name);
    putOptional(object, "icon", content.icon);
    putOptional(object, "accent", content.accent);
    putOptional(object, "running", content.running);
    putOptional(object, "note", content.note);
    putOptional(object, "title", content.title);
    putOptional(object, "subtitle", content.subtitle);
    putOptional(object, "lines", content.lines);
    putOptional(object, "image", content.image);
    putOptional(object, "progress", content.progress);
    putOptional(object, "badge", content.badge);
    putOptional(object, "actions", content.actions);
    putOptional(object, "empty", content.empty);
    putOptional(object, "url", content.url);
    putOptional(object, "style", content.style);
    return object;
}

std::optional<std::string> writeIndex(const Index& index) {
    return serialize(toJSON(index));
}

std::optional<std::string> writeWidgetContent(const WidgetContent& content) {
    auto object = toJSON(content);
    return object ? serialize(*object) : std::nullopt;
}

}  // namespace tavrinel
