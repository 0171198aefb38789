#pragma once

#include "store/Records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The extension's only door to the application-group folder. No state, no cache, no open files
// between calls: every operation finds the folder and reads its files again, and every failure
// becomes an empty or absent result, silently. Files are read only inside the container's
// widgets folder (see WidgetsFolder.h) and only up to a size that no real file comes near.
// A request that asks for several slots reads the index once through PluginIndex.h instead.
namespace tavrinel::Store {

// The application-group folder, or absent when this program is not entitled to the group.
std::optional<std::filesystem::path> root();

// The plugins of widgets/index.json in file order; empty when the file is missing or unreadable.
std::vector<PluginInfo> plugins();

// The first plugin of the index whose slot is `slot`.
std::optional<PluginInfo> plugin(std::int64_t inSlot);

// What `info`'s plugin published in widgets/<id>.json.
std::optional<WidgetContent> content(const PluginInfo& info);

}  // namespace tavrinel::Store
