/*
 * Forks, runs the body in the child with the write end of a pipe, and collects in the parent what
 * arrives until the pipe closes, then the exit status.
 */
#include "tests/support/RunInChild.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

ChildResult runInChild(const std::function<int(int output)>& body) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::close(pipe[0]);
        // Stays the exit status if the body throws.
        int status = 125;
        try {
            status = body(pipe[1]);
        } catch (...) {
        }
        // Leave without running the test program's exit handlers and destructors.
        ::_exit(status);
    }
    ::close(pipe[1]);
    ChildResult result;
    char buffer[65536];
    // Reads to the end before waiting, because a child that fills the pipe would block and never
    // exit.
    for (;;) {
        ssize_t count = ::read(pipe[0], buffer, sizeof buffer);
        if (count > 0) {
            result.output.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace testsupport
