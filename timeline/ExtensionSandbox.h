#pragma once

#include "platform/sandbox/Sandbox.h"

#include <filesystem>
#include <optional>

namespace tavrinel {

// What the widget extension may touch while it serves the widget host: it reads the group
// container (the plugins' records and pictures), its own executable and resources, and the
// system's libraries, fonts and data; it writes only command files, in the container's
// actions/ folder; it opens no TCP connection.
sandbox::Rules extensionSandboxRules(const std::optional<std::filesystem::path>& groupContainer,
                                     const std::filesystem::path& executableFolder,
                                     const std::optional<std::filesystem::path>& resourceFolder);

// Confines the running extension to those rules, creating actions/ first so that the rule
// for it has a folder to hold on to. Returns what holds, for the log; on a kernel without
// Landlock the extension carries on unconfined. Call it before any plugin data is read and
// before any thread starts.
sandbox::Outcome sandboxExtension();

}  // namespace tavrinel
