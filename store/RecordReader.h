#pragma once

#include "platform/foundation/Data.h"
#include "store/Records.h"

#include <optional>
#include <string_view>

// Strict readers of the published files. A file reads whole or not at all: a missing required
// member, a member of the wrong kind anywhere, or a file that is not one JSON object gives nothing.
//
// Kinds are strict (a text is a JSON string, a true/false a JSON boolean, a whole number a number
// with a whole value in the signed 64-bit range, a decimal any number); null reads as absent for
// optional members; unknown members are ignored at every level. When a member name occurs twice in
// one object the last occurrence wins, as with any reader that builds a dictionary.
//
// One limit of the parser: an integer literal too long for 64 bits (more than 19 or 20 digits,
// with no fraction or exponent) makes the file unreadable even where a decimal is expected.
namespace tavrinel {

std::optional<Index> readIndex(const foundation::Data& file);
std::optional<Index> readIndex(std::string_view bytes);

std::optional<PluginInfo> readPluginInfo(std::string_view bytes);

std::optional<WidgetContent> readWidgetContent(const foundation::Data& file);
std::optional<WidgetContent> readWidgetContent(std::string_view bytes);

}  // namespace tavrinel
