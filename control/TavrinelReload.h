#pragma once

#include <string>
#include <vector>

// The operations behind the library's C functions; each fetches the shared WidgetCenter anew and
// keeps nothing between calls.
namespace TavrinelReload {

// `kind` may be null (every widget) or any bytes (decoded as UTF-8 with replacements).
void reloadWidgets(const char* kind);
void refreshGallery();
// A heap block for free(), or null when no answer came in time or the host failed.
char* currentWidgets();

// The kind list: kinds joined by a single ",", the empty text for none.
std::string kindList(const std::vector<std::string>& kinds);

}  // namespace TavrinelReload
