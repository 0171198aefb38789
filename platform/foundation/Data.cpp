#include "platform/foundation/Data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foundation {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::unique_ptr<char[]> allocate(std::size_t size) {
    return std::make_unique_for_overwrite<char[]>(size + Data::slack);
}

}  // namespace

std::optional<Data> Data::contentsOfFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps open() from waiting for a writer when a pipe stands in the file's place.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }

    // The file may change size while it is read: read until the end, growing as needed. A file
    // that kept its size costs one extra read of zero bytes, not a reallocation.
    std::size_t capacity = static_cast<std::size_t>(status.st_size);
    auto storage = allocate(capacity);
    std::size_t size = 0;
    for (;;) {
        char probe[512];
        bool full = size == capacity;
        char* target = full ? probe : storage.get() + size;
        std::size_t room = full ? sizeof probe : capacity - size;
        ssize_t count = ::read(file.get(), target, room);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        if (full) {
            std::size_t grown = capacity + std::max<std::size_t>(capacity, sizeof probe);
            auto larger = allocate(grown);
            std::memcpy(larger.get(), storage.get(), size);
            std::memcpy(larger.get() + size, probe, static_cast<std::size_t>(count));
            storage = std::move(larger);
            capacity = grown;
        }
        size += static_cast<std::size_t>(count);
    }
    std::memset(storage.get() + size, 0, slack);
    return Data(std::move(storage), size);
}

}  // namespace foundation
