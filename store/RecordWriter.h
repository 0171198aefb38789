#pragma once

#include "store/Records.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

// Writers of the published files, in the form the readers accept: required members always,
// optional members only when they hold a value (never as null), members in the records' order.
namespace tavrinel {

// The JSON objects of the records. A content whose progress is not finite has none: JSON has no
// such number, and writing null would read back as an absent progress.
nlohmann::ordered_json toJSON(const PluginInfo& info);
nlohmann::ordered_json toJSON(const Index& index);
std::optional<nlohmann::ordered_json> toJSON(const WidgetContent& content);

// Compact JSON text of a value built from the above; absent when a text is not valid UTF-8.
std::optional<std::string> serialize(const nlohmann::ordered_json& value);

// Compact JSON text of the records, or absent when they cannot be written faithfully.
std::optional<std::string> writeIndex(const Index& index);
std::optional<std::string> writeWidgetContent(const WidgetContent& content);

}  // namespace tavrinel
