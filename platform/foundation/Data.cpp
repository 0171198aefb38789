#include "platform/foundation/Data.h"

#include "platform/foundation/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace foundation {
namespace {

std::unique_ptr<char[]> allocate(std::size_t size) {
    return std::make_unique_for_overwrite<char[]>(size + Data::slack);
}

}  // namespace

std::optional<Data> Data::contentsOfFile(const char* path, std::size_t maxSize) {
    // O_NONBLOCK keeps open() from waiting for a writer when a pipe stands in the file's place.
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) {
        return std::nullopt;
    }
    return contentsOfOpenFile(file.get(), maxSize);
}

std::optional<Data> Data::contentsOfOpenFile(int fd, std::size_t maxSize) {
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return std::nullopt;
    }

    // Read the size that fstat reported. A file replaced whole by rename keeps that size for
    // this descriptor; one rewritten in place may come out cut short, like any half-written file.
    // A file larger than allowed is refused before anything is allocated or read, however
    // little of it the disk holds (a sparse file). Files that report no size (some kernel files,
    // which may never end) are read until their end, and refused as soon as they pass the limit.
    const auto reported = static_cast<std::uintmax_t>(status.st_size);
    if (reported > maxSize) {
        return std::nullopt;
    }
    const bool sizeKnown = reported > 0;
    std::size_t capacity = sizeKnown ? static_cast<std::size_t>(reported)
                                     : std::min<std::size_t>(4096, maxSize == 0 ? 1 : maxSize);
    auto storage = allocate(capacity);
    std::size_t size = 0;
    while (!sizeKnown || size < capacity) {
        if (size == capacity) {
            if (size > maxSize) {
                return std::nullopt;
            }
            // One byte past the limit is enough to tell that the file is too large.
            std::size_t larger = maxSize - capacity < capacity ? maxSize + 1 : capacity * 2;
            auto grown = allocate(larger);
            std::memcpy(grown.get(), storage.get(), size);
            storage = std::move(grown);
            capacity = larger;
        }
        ssize_t count = ::read(fd, storage.get() + size, capacity - size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        size += static_cast<std::size_t>(count);
    }
    if (size > maxSize) {
        return std::nullopt;
    }
    std::memset(storage.get() + size, 0, slack);
    return Data(std::move(storage), size);
}

std::optional<Data> Data::contentsOfOpenSmallFile(int fd, std::size_t firstRead,
                                                  std::size_t maxSize) {
    if (fd < 0) {
        return std::nullopt;
    }
    const std::size_t first = std::max<std::size_t>(1, std::min(firstRead, maxSize));
    auto storage = allocate(first);
    ssize_t count = 0;
    do {
        count = ::read(fd, storage.get(), first);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(count);
    if (size < first) {
        if (size > maxSize) {
            return std::nullopt;
        }
        std::memset(storage.get() + size, 0, slack);
        return Data(std::move(storage), size);
    }
    if (size > maxSize) {
        return std::nullopt;
    }
    // A larger file: the rest is read as any other file, then joined to what came first.
    auto rest = contentsOfOpenFile(fd, maxSize);
    if (!rest || rest->size() > maxSize - size) {
        return std::nullopt;
    }
    auto whole = allocate(size + rest->size());
    std::memcpy(whole.get(), storage.get(), size);
    std::memcpy(whole.get() + size, rest->bytes(), rest->size());
    std::memset(whole.get() + size + rest->size(), 0, slack);
    return Data(std::move(whole), size + rest->size());
}

}  // namespace foundation
