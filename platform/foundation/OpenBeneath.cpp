#include "platform/foundation/OpenBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {
namespace {

// Set once a call has found that the running kernel has no openat2; it cannot gain one later.
std::atomic<bool> kernelLacksOpenat2{false};

bool createsFile(int flags) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// The path's components, without empty ones and ".", which change nothing.
std::vector<std::string> componentsOf(std::string_view path) {
    std::vector<std::string> components;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return components;
}

}  // namespace

FileDescriptor openBeneathByWalking(int folder, const char* path, int flags, mode_t mode) {
    std::string_view text(path);
    if (text.empty()) {
        errno = ENOENT;
        return {};
    }
    if (text.front() == '/') {
        errno = EXDEV;
        return {};
    }
    const auto components = componentsOf(text);
    // The folders opened on the way, innermost last. ".." steps back through this list instead
    // of asking the file system, so it can never lead above `folder`, whatever moves meanwhile.
    std::vector<FileDescriptor> folders;
    auto current = [&] { return folders.empty() ? folder : folders.back().get(); };
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string& component = components[i];
        const bool isLast = i + 1 == components.size();
        if (component == "..") {
            if (folders.empty()) {
                errno = EXDEV;
                return {};
            }
            folders.pop_back();
            continue;
        }
        if (isLast) {
            return FileDescriptor(
                ::openat(current(), component.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
        }
        FileDescriptor next(
            ::openat(current(), component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            return {};
        }
        folders.push_back(std::move(next));
    }
    // The path named a folder reached on the way ("sub/..", "."): open that one.
    return FileDescriptor(::openat(current(), ".", flags | O_CLOEXEC, mode));
}

FileDescriptor openBeneath(int folder, const char* path, int flags, mode_t mode) {
    if (!kernelLacksOpenat2.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.mode = createsFile(flags) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        // EAGAIN: a rename elsewhere raced with a ".." step; the kernel asks for another try.
        for (int attempt = 0; attempt < 8; ++attempt) {
            long fd = ::syscall(SYS_openat2, folder, path, &how, sizeof how);
            if (fd >= 0) {
                return FileDescriptor(static_cast<int>(fd));
            }
            if (errno != EAGAIN && errno != EINTR) {
                break;
            }
        }
        if (errno != ENOSYS) {
            return {};
        }
        kernelLacksOpenat2.store(true, std::memory_order_relaxed);
    }
    return openBeneathByWalking(folder, path, flags, mode);
}

}  // namespace foundation
