#include "platform/imaging/QuietStandardError.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace imaging {
namespace {

std::mutex guard;
int holders = 0;
// The descriptor standard error had before; -1 when it was closed.
int saved = -1;
// Whether the holders' current run sent the descriptor away, so their last one puts it back.
bool quieted = false;
std::atomic<bool> kept = false;

}  // namespace

QuietStandardError::QuietStandardError() {
    std::lock_guard lock(guard);
    if (holders++ > 0 || kept) {
        return;
    }
    quieted = true;
    saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing >= 0) {
        ::dup2(nothing, STDERR_FILENO);
        ::close(nothing);
    }
}

QuietStandardError::~QuietStandardError() {
    std::lock_guard lock(guard);
    if (--holders > 0) {
        return;
    }
    if (!quieted) {
        return;
    }
    quieted = false;
    if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        saved = -1;
    } else {
        ::close(STDERR_FILENO);
    }
}

void QuietStandardError::keepFromNowOn() {
    kept = true;
}

}  // namespace imaging
