#include "platform/foundation/Data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<Data> Data::contentsOfFile(const char* path) {
    // O_NONBLOCK keeps open() from waiting for a writer when a pipe stands in the file's place.
    FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }

    // Read the size that fstat reported. A file replaced whole by rename keeps that size for
    // this descriptor; one rewritten in place may come out cut short, like any half-written file.
    // Files that report no size (some kernel files) are read until their end instead.
    const auto reported = static_cast<std::size_t>(status.st_size);
    std::size_t capacity = reported > 0 ? reported : 4096;
    auto storage = allocate(capacity);
    std::size_t size = 0;
    while (reported == 0 || size < reported) {
        if (size == capacity) {
            auto larger = allocate(capacity * 2);
            std::memcpy(larger.get(), storage.get(), size);
            storage = std::move(larger);
            capacity *= 2;
        }
        ssize_t count = ::read(file.get(), storage.get() + size, capacity - size);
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
    std::memset(storage.get() + size, 0, slack);
    return Data(std::move(storage), size);
}

}  // namespace foundation
