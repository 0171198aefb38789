#include "platform/widgetd/PictureFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace widgetd {

std::string temporaryName(const std::string& name) {
    return name + ".tmp-" + std::to_string(getpid());
}

namespace {

// Puts the file named `temporary` in the place of `name`, which a reader finds whole all along,
// and leaves no `temporary` behind whatever happens. A rename over a file has ext4 write the new
// one out at once (its guard against empty files after a crash), most of a picture's cost:
// the two names are exchanged instead, and the old file removed. A plain rename where there is
// nothing to exchange with, or no exchanging.
bool putInPlace(int folder, const std::string& temporary, const std::string& name) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return true;
    }
    const bool renamed = ::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0;
    // Gone, unless the rename failed, or found `name` already a link to the same file and so
    // did nothing (as POSIX has it).
    ::unlinkat(folder, temporary.c_str(), 0);
    return renamed;
}

}  // namespace

// Pictures are a cache, drawn again at the next start if lost: never flushed to the disk.
bool replaceFile(int folder, const std::string& name, std::string_view bytes) {
    const std::string temporary = temporaryName(name);
    const int file = ::openat(folder, temporary.c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0) {
        return false;
    }
    bool written = true;
    for (std::string_view rest = bytes; written && !rest.empty();) {
        const ssize_t count = ::write(file, rest.data(), rest.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        if (written) {
            rest.remove_prefix(static_cast<std::size_t>(count));
        }
    }
    written = ::close(file) == 0 && written;
    if (written && putInPlace(folder, temporary, name)) {
        return true;
    }
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
}

bool linkFile(int folder, const std::string& source, const std::string& target) {
    const std::string temporary = temporaryName(target);
    const auto link = [&] {
        return ::linkat(folder, source.c_str(), folder, temporary.c_str(), 0) == 0;
    };
    // A temporary file that a write cut short left is in the way: removed, and linked again.
    if (!link() && !(errno == EEXIST && ::unlinkat(folder, temporary.c_str(), 0) == 0 && link())) {
        return false;
    }
    return putInPlace(folder, temporary, target);
}

}  // namespace widgetd
