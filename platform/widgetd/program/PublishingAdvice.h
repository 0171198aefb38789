#pragma once

#include <optional>
#include <string>

namespace widgetd {

// What the extension of widgetd's own bundle says is missing while it offers no widget: the
// errors about the folder as a whole from its `validate --json` (for example that nothing was
// published yet, what to write and where). Nothing when there is no such extension or it has
// nothing to say.
std::optional<std::string> publishingAdvice();

}  // namespace widgetd
