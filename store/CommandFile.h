#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/UUID.h"

#include <optional>
#include <string>
#include <string_view>

// Command files: how the extension asks the host application to carry out a plugin's action.
// Each request leaves one file in actions/ under the application-group folder (Store::send);
// the host reads and removes it. The extension never reads, changes or deletes them.
namespace tavrinel {

// The contents of a command file: one compact UTF-8 JSON object with the members "plugin" and
// "action" (the texts unchanged) and "at" (seconds since 1970 as a JSON number, every fraction
// digit kept). Absent when a text is not valid UTF-8 or `at` is not a finite number, since
// neither can be written as JSON.
std::optional<std::string> commandFileBody(std::string_view plugin, std::string_view action,
                                           foundation::Date at);

// The name of a command file: seconds since 1970 with exactly three decimals and a full stop,
// whatever the locale, then a hyphen, the UUID's canonical text and ".json", for example
// "1700000000.123-E621E1F8-C36C-495A-93FC-0C247A3E6E5F.json". Names of times between 2001 and
// 2286 all have ten digits before the full stop and so sort by time as plain text.
std::string commandFileName(foundation::Date at, const foundation::UUID& uuid);

}  // namespace tavrinel
