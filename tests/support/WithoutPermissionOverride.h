#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <utility>

namespace testsupport {

// Runs `body` on a thread of its own whose effective capabilities lack the ones that let root
// ignore file permissions (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER), so that a
// read-only folder is read-only even when the tests run as root. Capabilities belong to one
// thread on Linux: the rest of the process keeps its own, and the change ends with the thread.
template <typename Body>
void runWithoutPermissionOverride(Body&& body) {
    std::thread worker([&body] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::syscall(SYS_capget, &header, data) == 0) {
            for (unsigned capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
                data[capability / 32].effective &= ~(1u << (capability % 32));
            }
            ::syscall(SYS_capset, &header, data);
        }
        std::forward<Body>(body)();
    });
    worker.join();
}

}  // namespace testsupport
