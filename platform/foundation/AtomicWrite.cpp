#include "platform/foundation/AtomicWrite.h"

#include "platform/foundation/RandomBytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

namespace foundation {
namespace {

// Longest file name the usual Linux file systems accept.
constexpr std::size_t maximumNameLength = 255;

// A hidden name that no reader looking for the final name's extension will pick up, unique
// thanks to 64 random bits.
std::optional<std::string> temporaryName(const std::string& finalName) {
    std::array<std::uint8_t, 8> random{};
    if (!randomBytes(random)) {
        return std::nullopt;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix = ".";
    for (std::uint8_t byte : random) {
        suffix.push_back(digits[byte >> 4]);
        suffix.push_back(digits[byte & 0x0F]);
    }
    suffix += ".tmp";
    // Shorten the borrowed part so that a long final name still leaves a valid temporary name.
    std::size_t room = maximumNameLength - 1 - suffix.size();
    return "." + finalName.substr(0, room) + suffix;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Creates a temporary file in the folder. O_EXCL makes the name ours alone (and never follows a
// link planted under it); a clash with an existing name only costs another draw.
int createTemporaryFile(int folder, const std::string& finalName, std::string& temporary) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto name = temporaryName(finalName);
        if (!name) {
            return -1;
        }
        temporary = std::move(*name);
        int fd = ::openat(folder, temporary.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

bool writeAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return false;
    }
    bool written = writeAtomically(folderFd, path.filename().native(), bytes);
    ::close(folderFd);
    return written;
}

bool writeAtomically(int folder, std::string_view name, std::string_view bytes) {
    if (!isPlainName(name)) {
        return false;
    }
    const std::string finalName(name);
    std::string temporary;
    int fd = createTemporaryFile(folder, finalName, temporary);
    if (fd < 0) {
        return false;
    }
    bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // A failing close can report a write error that was deferred, so it counts too.
    written = ::close(fd) == 0 && written;
    // Both names are single components of the same folder: renameat follows no link in them.
    if (written && ::renameat(folder, temporary.c_str(), folder, finalName.c_str()) == 0) {
        return true;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
}

}  // namespace foundation
