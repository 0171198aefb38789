#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/FileDescriptor.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrinel {

// The published JSON files are small (an index of a thousand plugins is about 100 KB); a larger
// file is unreadable, so that no file can make a widget read or parse without end.
inline constexpr std::size_t maxJsonFileSize = 16 * 1024 * 1024;

// Nearly every published file is smaller than this, and is read without asking its size first.
inline constexpr std::size_t likelyJsonFileSize = 64 * 1024;

// The `widgets` folder of a group container, open for the length of one store operation.
//
// The container itself is found by the system and may be reached through symbolic links. Below
// it, nothing leads outside: `widgets` must be a folder, not a link, and every name in it is
// resolved inside it, one step at a time, so an absolute name, ".." that climbs out, and a
// symbolic link that points outside (or is absolute) name nothing. A relative link that stays
// inside the widgets folder is followed (on kernels older than 5.6 no link is); one that leads
// elsewhere in the container is not.
class WidgetsFolder {
  public:
    // Absent when the folder cannot be opened or is not inside the container.
    static std::optional<WidgetsFolder> open(const std::filesystem::path& root);

    // The file `name` opened for reading, or nothing. Names are used verbatim, so a solidus
    // opens a subfolder; a name holding a NUL byte (which the system would cut short) names
    // nothing. A pipe in the file's place opens without waiting for a writer.
    foundation::FileDescriptor openItem(std::string_view name) const;

    // The whole file `name`, absent when it cannot be read or exceeds maxJsonFileSize. A pipe
    // in its place gives what was written to it, or nothing; a folder gives nothing.
    std::optional<foundation::Data> readJsonFile(std::string_view name) const;

  private:
    explicit WidgetsFolder(foundation::FileDescriptor folder) : folder_(std::move(folder)) {}

    foundation::FileDescriptor folder_;
};

}  // namespace tavrinel
