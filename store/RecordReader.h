#pragma once

#include "platform/foundation/Data.h"
#include "store/ReadFault.h"
#include "store/Records.h"

#include <functional>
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
// Numbers of any length are numbers: an integer literal beyond 64 bits reads as the nearest
// double where a decimal is expected, is out of range where a whole number is, and is ignored in
// a member the record does not define, like any other value there. One limit remains: a number
// beyond the range of a double (about 1.8e308, such as 1e400 or an integer of 310 digits) makes
// the file unreadable wherever it stands.
namespace tavrinel {

std::optional<Index> readIndex(const foundation::Data& file);
std::optional<Index> readIndex(std::string_view bytes);

// The same, holding only the plugins for which `keep` answers true, in file order. Every entry
// is still read and checked, so one bad entry makes the file unreadable as before; what a
// reading holds then grows with what is kept, not with the file.
std::optional<Index> readIndex(const foundation::Data& file,
                               const std::function<bool(const PluginInfo&)>& keep);

std::optional<PluginInfo> readPluginInfo(std::string_view bytes);

std::optional<WidgetContent> readWidgetContent(const foundation::Data& file);
std::optional<WidgetContent> readWidgetContent(std::string_view bytes);

// The same readings that, when they refuse a file, say why in `why`: the widgets' own rules,
// for the tools that explain what the widgets will show.
std::optional<Index> readIndex(std::string_view bytes, ReadFault& why);
std::optional<WidgetContent> readWidgetContent(std::string_view bytes, ReadFault& why);

}  // namespace tavrinel
