#pragma once

#include <cstdint>
#include <optional>

// The kernel's Landlock interface, declared here rather than taken from <linux/landlock.h>:
// the distribution's headers may be older than the running kernel, and the access rights and
// structures of later versions must be known to use them where the kernel offers them.
namespace sandbox::landlock {

// File system access rights, by the version that introduced them.
inline constexpr std::uint64_t execute = 1ULL << 0;
inline constexpr std::uint64_t writeFile = 1ULL << 1;
inline constexpr std::uint64_t readFile = 1ULL << 2;
inline constexpr std::uint64_t readDir = 1ULL << 3;
inline constexpr std::uint64_t removeDir = 1ULL << 4;
inline constexpr std::uint64_t removeFile = 1ULL << 5;
inline constexpr std::uint64_t makeChar = 1ULL << 6;
inline constexpr std::uint64_t makeDir = 1ULL << 7;
inline constexpr std::uint64_t makeReg = 1ULL << 8;
inline constexpr std::uint64_t makeSock = 1ULL << 9;
inline constexpr std::uint64_t makeFifo = 1ULL << 10;
inline constexpr std::uint64_t makeBlock = 1ULL << 11;
inline constexpr std::uint64_t makeSym = 1ULL << 12;
inline constexpr std::uint64_t refer = 1ULL << 13;  // version 2: links and renames across folders
inline constexpr std::uint64_t truncate = 1ULL << 14;  // version 3
inline constexpr std::uint64_t ioctlDev = 1ULL << 15;  // version 5: ioctl on device files

// Rights that apply to a file itself; a rule for a file (not a folder) may grant only these.
inline constexpr std::uint64_t fileRights = execute | writeFile | readFile | truncate | ioctlDev;

// Network access rights (version 4).
inline constexpr std::uint64_t bindTcp = 1ULL << 0;
inline constexpr std::uint64_t connectTcp = 1ULL << 1;

// The versions that brought the rights the sandbox uses.
inline constexpr int referVersion = 2;
inline constexpr int truncateVersion = 3;
inline constexpr int networkVersion = 4;
inline constexpr int ioctlDevVersion = 5;

// Every file system right the kernel of `version` knows; 0 for no Landlock.
std::uint64_t fileSystemRightsOf(int version);
// Every network right the kernel of `version` knows.
std::uint64_t networkRightsOf(int version);

// The Landlock version of the running kernel, or nothing when the kernel was built without it
// or started with it disabled.
std::optional<int> kernelVersion();

// A ruleset under construction; the descriptor is closed with the object.
class Ruleset {
  public:
    // Handles the given rights, so that they are denied wherever no rule grants them. The
    // network rights are left out of the request on kernels before version 4.
    static std::optional<Ruleset> create(int version, std::uint64_t handledFileSystem,
                                         std::uint64_t handledNetwork);
    Ruleset(Ruleset&& other) noexcept;
    Ruleset& operator=(Ruleset&&) = delete;
    ~Ruleset();

    // Grants `access` beneath the folder (or on the file) open at `pathDescriptor`, an O_PATH
    // descriptor. Returns the error number, 0 on success.
    int allowBeneath(int pathDescriptor, std::uint64_t access) const;

    // Sets no_new_privs and confines the calling thread, and every thread and child it starts
    // from now on, to the ruleset. Returns the error number, 0 on success.
    int restrictSelf() const;

  private:
    explicit Ruleset(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
};

}  // namespace sandbox::landlock
