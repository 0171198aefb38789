#include "tests/control/PrivateSessionBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testsupport {

PrivateSessionBus::PrivateSessionBus() {
    const std::string command = std::string("dbus-daemon --config-file=") +
                                TAVRINEL_PRIVATE_BUS_CONF +
                                " --fork --print-address=1 --print-pid=1 2>/dev/null";
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        throw std::runtime_error("cannot start dbus-daemon");
    char address[1024] = {};
    char pid[64] = {};
    const bool read = std::fgets(address, sizeof address, output) != nullptr &&
                      std::fgets(pid, sizeof pid, output) != nullptr;
    pclose(output);
    if (!read)
        throw std::runtime_error("dbus-daemon printed no address");
    address_ = address;
    while (!address_.empty() && address_.back() == '\n')
        address_.pop_back();
    pid_ = static_cast<pid_t>(std::strtol(pid, nullptr, 10));
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    if (pid_ > 0)
        kill(pid_, SIGTERM);
}

}  // namespace testsupport
