#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The records that the host application publishes in the application-group folder. Plain values:
// an absent optional field is a state of its own, distinct from an empty text or list.
namespace tavrinel {

// One row of a content's `lines`.
struct Row {
    std::string text;
    std::optional<std::string> detail;

    bool operator==(const Row&) const = default;
};

// One button of a content's `actions`; a button is identified by all three fields.
struct Action {
    std::string id;
    std::string title;
    std::optional<std::string> symbol;

    bool operator==(const Action&) const = default;
};

// One plugin placed by the host application: an element of the index's `plugins`.
struct PluginInfo {
    std::string id;
    std::optional<std::int64_t> slot;
    std::string name;
    std::optional<std::string> plugin;
    std::optional<std::string> icon;
    std::optional<std::string> description;
    std::optional<std::string> accent;
    std::optional<std::vector<std::string>> sizes;

    bool operator==(const PluginInfo&) const = default;
};

// The top-level object of widgets/index.json.
struct Index {
    std::vector<PluginInfo> plugins;
};

// What one plugin publishes in its content file.
struct WidgetContent {
    std::string plugin;
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<std::string> accent;
    std::optional<bool> running;
    std::optional<std::string> note;
    std::optional<std::string> title;
    std::optional<std::string> subtitle;
    std::optional<std::vector<Row>> lines;
    std::optional<std::string> image;
    std::optional<double> progress;
    std::optional<std::string> badge;
    std::optional<std::vector<Action>> actions;
    std::optional<std::string> empty;
    std::optional<std::string> url;
    std::optional<std::string> style;
};

}  // namespace tavrinel

template <>
struct std::hash<tavrinel::Row> {
    std::size_t operator()(const tavrinel::Row& row) const noexcept;
};

template <>
struct std::hash<tavrinel::Action> {
    std::size_t operator()(const tavrinel::Action& action) const noexcept;
};

template <>
struct std::hash<tavrinel::PluginInfo> {
    std::size_t operator()(const tavrinel::PluginInfo& info) const noexcept;
};
