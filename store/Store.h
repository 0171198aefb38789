#pragma once

#include "store/Records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The extension's only door to the application-group folder. No state, no cache, no open files
// between calls: every operation finds the folder and reads its files again, and every failure
// becomes an empty or absent result, silently. Files are read only inside the container's
// widgets folder (see WidgetsFolder.h) and only up to a size that no real file comes near, and
// written only as command files in its actions folder (see CommandFile.h).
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

// The first plugin of the index whose slot is `inSlot` and what it published, the container
// and its widgets folder opened once for both.
struct SlotContent {
    std::optional<PluginInfo> plugin;
    std::optional<WidgetContent> content;
};
SlotContent slot(std::int64_t inSlot);

// Leaves a command file asking the host application to run `action` of `plugin`: creates
// actions/ (with any missing folder above it) when missing, and writes the file atomically
// under a new name, so readers never see part of it and concurrent calls never collide.
// Nothing is written outside the group folder: `actions` reached through a symbolic link that
// leads out of it gets no file.
// "at" is the time of the request; the name takes a second, later reading of the clock.
//
// Silent: nothing is reported, logged or retried. Without an application-group folder, with
// texts that are not valid UTF-8, or when the file cannot be written, nothing is written and no
// temporary file stays behind.
void send(std::string_view plugin, std::string_view action) noexcept;

}  // namespace tavrinel::Store
