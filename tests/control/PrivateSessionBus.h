#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// A dbus-daemon of the test's own, made this process's session bus (DBUS_SESSION_BUS_ADDRESS)
// for as long as it lives. Stopped by its process id, or by the kernel when the test dies.
class PrivateSessionBus {
  public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }

  private:
    std::string address_;
    pid_t pid_ = -1;
};

}  // namespace testsupport
