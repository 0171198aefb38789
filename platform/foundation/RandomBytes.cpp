#include "platform/foundation/RandomBytes.h"

#include <sys/random.h>

#include <cerrno>

namespace foundation {

bool randomBytes(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // Requests above 256 bytes may come back short when a signal arrives; keep asking.
        ssize_t count = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace foundation
