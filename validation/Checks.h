#pragma once

#include "platform/widgets/WidgetConfiguration.h"
#include "store/Records.h"
#include "store/WidgetsFolder.h"
#include "validation/Findings.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The checks of one placed plugin. Each adds its findings to `out` and keeps going: an author
// fixes everything found in one pass.
namespace tavrinel::validation {

// The path of a file of the widgets folder, as findings name it.
std::string widgetsPath(const std::string& name);

// An index entry's own members: its accent and its sizes. `at` is the entry's pointer.
void checkIndexEntry(const PluginInfo& info, const std::string& at, std::vector<Finding>& out);

// A content that reads: its plugin, running, accent, image and button symbols.
void checkContent(const PluginInfo& info, const WidgetContent& content,
                  const WidgetsFolder& widgets, std::vector<Finding>& out);

// The accent the widget draws with (the content's, else the index entry's at `at`) against the
// card in each appearance: its button labels and symbols, and the badge's white text on it.
void checkAccentContrast(const PluginInfo& info, const std::string& at,
                         const WidgetContent& content, std::vector<Finding>& out);

// The widgets as the system gets them, made on first use and then shared by every slot, so that
// the index is read for them once whatever the number of slots.
using Widgets = std::optional<std::vector<widgetkit::WidgetConfiguration>>;

// The texts the slot's widget cuts short, family by family, laid out by the widget's own views.
void checkTextCuts(std::int64_t slot, const WidgetContent& content, const std::string& file,
                   Widgets& widgets, std::vector<Finding>& out);

}  // namespace tavrinel::validation
