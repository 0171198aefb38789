/*
 * Starts a dbus-daemon as a child process and points this process's session bus variable at it.
 * The child prints its address into a pipe; the constructor reads that line, so it returns only
 * once the address is known. The destructor terminates the child and reaps it.
 */
#include "tests/control/PrivateSessionBus.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

PrivateSessionBus::PrivateSessionBus() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("cannot make a pipe for dbus-daemon");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("cannot start dbus-daemon");
    if (child == 0) {
        // The bus ends with the test, even one that aborts (a sanitizer report, a crash).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeEnds[1], STDOUT_FILENO);
        // Its complaints about resource limits it may not raise are noise here.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const std::string config = std::string("--config-file=") + TAVRINEL_PRIVATE_BUS_CONF;
        execlp("dbus-daemon", "dbus-daemon", config.c_str(), "--nofork", "--print-address=1",
               static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit skips the exit handlers and buffered output
        // copied from the parent, which then sees the pipe end and throws.
        _exit(127);
    }
    pid_ = child;
    // With the parent's write end open, a child that died silently would never produce end of
    // file, and fgets would block.
    close(pipeEnds[1]);
    FILE* output = fdopen(pipeEnds[0], "r");
    char address[1024] = {};
    const bool read = output != nullptr && std::fgets(address, sizeof address, output) != nullptr;
    if (output != nullptr)
        std::fclose(output);
    if (!read) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("dbus-daemon printed no address");
    }
    address_ = address;
    // fgets keeps the newline, which is not part of the address.
    while (!address_.empty() && address_.back() == '\n')
        address_.pop_back();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace testsupport
