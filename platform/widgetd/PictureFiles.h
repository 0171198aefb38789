#pragma once

#include <string>
#include <string_view>

namespace widgetd {

// The files of a round (pictures, link maps) written into the open pictures folder `folder`,
// named relative to it. Each is replaced so that a reader of the name finds the old file or the
// new one, whole, all along; no temporary file stays behind, whatever happens.

// The temporary name this process writes `name` under first.
std::string temporaryName(const std::string& name);

// Writes `bytes` as the file `name`; false when it cannot.
bool replaceFile(int folder, const std::string& name, std::string_view bytes);

// Gives `target` the file `source` holds, by a hard link; false when the folder does not allow
// it (the caller writes the bytes instead).
bool linkFile(int folder, const std::string& source, const std::string& target);

}  // namespace widgetd
