#include "platform/sandbox/Landlock.h"

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace sandbox::landlock {
namespace {

// The ruleset attributes as version 6 lays them out. Older kernels read only the leading
// fields, so the size passed is the one their version knows.
struct RulesetAttributes {
    std::uint64_t handledAccessFs;
    std::uint64_t handledAccessNet;  // version 4
    std::uint64_t scoped;            // version 6
};
constexpr std::size_t sizeBeforeNetwork = sizeof(std::uint64_t);
constexpr std::size_t sizeWithNetwork = 2 * sizeof(std::uint64_t);

struct PathBeneathAttributes {
    std::uint64_t allowedAccess;
    std::int32_t parentFd;
} __attribute__((packed));

constexpr unsigned createRulesetVersion = 1U << 0;
constexpr int rulePathBeneath = 1;

#if !defined(SYS_landlock_create_ruleset)
// The numbers are the same on every architecture since they were introduced.
constexpr long SYS_landlock_create_ruleset = 444;
constexpr long SYS_landlock_add_rule = 445;
constexpr long SYS_landlock_restrict_self = 446;
#endif

}  // namespace

std::uint64_t fileSystemRightsOf(int version) {
    if (version < 1) {
        return 0;
    }
    std::uint64_t rights = (makeSym << 1) - 1;  // execute through makeSym
    if (version >= referVersion) {
        rights |= refer;
    }
    if (version >= truncateVersion) {
        rights |= truncate;
    }
    if (version >= ioctlDevVersion) {
        rights |= ioctlDev;
    }
    return rights;
}

std::uint64_t networkRightsOf(int version) {
    return version >= networkVersion ? (bindTcp | connectTcp) : 0;
}

std::optional<int> kernelVersion() {
    long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, createRulesetVersion);
    if (version < 1) {
        // ENOSYS: not built in; EOPNOTSUPP: built in but not enabled at boot.
        return std::nullopt;
    }
    return static_cast<int>(version);
}

std::optional<Ruleset> Ruleset::create(int version, std::uint64_t handledFileSystem,
                                       std::uint64_t handledNetwork) {
    RulesetAttributes attributes{handledFileSystem, handledNetwork, 0};
    std::size_t size = sizeBeforeNetwork;
    if (version >= networkVersion) {
        size = sizeWithNetwork;
    } else {
        attributes.handledAccessNet = 0;
    }
    long descriptor = ::syscall(SYS_landlock_create_ruleset, &attributes, size, 0U);
    if (descriptor < 0) {
        return std::nullopt;
    }
    return Ruleset(static_cast<int>(descriptor));
}

Ruleset::Ruleset(Ruleset&& other) noexcept : descriptor_(other.descriptor_) {
    other.descriptor_ = -1;
}

Ruleset::~Ruleset() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

int Ruleset::allowBeneath(int pathDescriptor, std::uint64_t access) const {
    PathBeneathAttributes rule{access, pathDescriptor};
    if (::syscall(SYS_landlock_add_rule, descriptor_, rulePathBeneath, &rule, 0U) != 0) {
        return errno;
    }
    return 0;
}

int Ruleset::restrictSelf() const {
    // Required of a process without CAP_SYS_ADMIN, and wanted anyway: nothing the sandboxed
    // program starts may gain privileges the sandbox would not bind.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return errno;
    }
    if (::syscall(SYS_landlock_restrict_self, descriptor_, 0U) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace sandbox::landlock
