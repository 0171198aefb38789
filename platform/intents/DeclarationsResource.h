#pragma once

#include "platform/intents/IntentRegistry.h"

#include <filesystem>
#include <string>

namespace appintents {

// The file name of the declarations resource, written beside the program's executable at build
// time so that a host can list the program's intents without running it.
inline constexpr const char* declarationsResourceName = "intents.json";

// The declarations of every intent of `registry`, as indented UTF-8 JSON ending in a line break:
//
//     {"formatVersion": 1,
//      "intents": [{"identifier": ..., "title": {"key": ..., "defaultValue": ...},
//                   "isDiscoverable": ..., "openAppWhenRun": ...,
//                   "parameters": [{"name": ..., "title": {...}, "type": "string",
//                                   "required": ...}]}]}
std::string declarationsJSON(const IntentRegistry& registry);

// Writes declarationsJSON(registry) to `path` atomically. False when writing fails.
[[nodiscard]] bool writeDeclarations(const IntentRegistry& registry,
                                     const std::filesystem::path& path);

}  // namespace appintents
