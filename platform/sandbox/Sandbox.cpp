#include "platform/sandbox/Sandbox.h"

#include "platform/sandbox/Landlock.h"
#include "platform/sandbox/LeakChecker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace sandbox {
namespace {

constexpr std::uint64_t readAccess = landlock::readFile | landlock::readDir;
// Files are created, renamed and removed within the folder only: moving one from folder to
// folder (refer) is granted nowhere.
constexpr std::uint64_t writeAccess = readAccess | landlock::writeFile | landlock::makeReg |
                                      landlock::removeFile | landlock::truncate;

// Grants `access` at `path`, limited to what applies to it: a rule for a plain file may only
// carry rights on the file itself. False when the path cannot be opened or the rule is refused.
bool allow(const landlock::Ruleset& ruleset, const std::filesystem::path& path,
           std::uint64_t access) {
    int descriptor = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    struct stat status {};
    bool granted = false;
    if (::fstat(descriptor, &status) == 0) {
        if (!S_ISDIR(status.st_mode)) {
            access &= landlock::fileRights;
        }
        granted = ruleset.allowBeneath(descriptor, access) == 0;
    }
    ::close(descriptor);
    return granted;
}

// Threads of the process other than the calling one. Landlock confines only the calling thread
// and what it starts later, so these would run unconfined.
int otherThreads() {
    std::error_code error;
    int threads = 0;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end;
         !error && task != end; task.increment(error)) {
        ++threads;
    }
    return threads > 1 ? threads - 1 : 0;
}

Outcome unconfined(int kernelVersion, std::string reason) {
    Outcome outcome;
    outcome.kernelVersion = kernelVersion;
    outcome.unenforced.push_back(std::move(reason));
    return outcome;
}

std::string becauseOf(const char* what, int error) {
    return std::string(what) + " (" + std::strerror(error) + ")";
}

// Confines the process as a kernel of Landlock `version` would.
Outcome confine(const Rules& rules, int version) {
    // Rights the kernel does not know can be neither handled nor granted: they are masked out
    // of every request, and what they would have protected is reported below.
    std::uint64_t handledFileSystem = landlock::fileSystemRightsOf(version);
    std::uint64_t handledNetwork = rules.denyNetwork ? landlock::networkRightsOf(version) : 0;
    auto ruleset = landlock::Ruleset::create(version, handledFileSystem, handledNetwork);
    if (!ruleset) {
        return unconfined(version, becauseOf("o kernel recusou as regras", errno));
    }

    Outcome outcome;
    outcome.kernelVersion = version;
    // Counted while /proc can still be read.
    int unconfinedThreads = otherThreads();
    for (const auto& path : rules.readable) {
        if (!allow(*ruleset, path, readAccess & handledFileSystem)) {
            outcome.skipped.push_back(path);
        }
    }
    // Granted quietly: a leak-checked build's own needs are no part of the rules.
    for (const auto& path : leakCheckerReadablePaths()) {
        (void)allow(*ruleset, path, readAccess & handledFileSystem);
    }
    for (const auto& path : leakCheckerExecutables()) {
        (void)allow(*ruleset, path, (readAccess | landlock::execute) & handledFileSystem);
    }
    for (const auto& path : rules.writable) {
        if (!allow(*ruleset, path, writeAccess & handledFileSystem)) {
            outcome.skipped.push_back(path);
        }
    }
    startLeakCheckerSymbolizer();
    if (int error = ruleset->restrictSelf(); error != 0) {
        return unconfined(version, becauseOf("o kernel recusou o isolamento", error));
    }

    if (unconfinedThreads > 0) {
        outcome.unenforced.push_back(std::to_string(unconfinedThreads) +
                                     " linha(s) de execução já iniciada(s) seguem sem isolamento");
    }
    if (version < landlock::truncateVersion) {
        outcome.unenforced.emplace_back("arquivos continuam truncáveis fora das pastas graváveis");
    }
    if (rules.denyNetwork && version < landlock::networkVersion) {
        outcome.unenforced.emplace_back("conexões TCP continuam possíveis");
    }
    outcome.enforcement = outcome.unenforced.empty() ? Enforcement::full : Enforcement::partial;
    return outcome;
}

}  // namespace

Outcome restrictSelf(const Rules& rules) {
    auto version = landlock::kernelVersion();
    if (!version) {
        return unconfined(0, "o kernel não oferece Landlock");
    }
    return confine(rules, *version);
}

Outcome restrictSelfAsVersion(const Rules& rules, int version) {
    auto kernel = landlock::kernelVersion();
    if (!kernel) {
        return unconfined(0, "o kernel não oferece Landlock");
    }
    return confine(rules, std::min(version, *kernel));
}

std::string describe(const Outcome& outcome) {
    std::string line;
    switch (outcome.enforcement) {
        case Enforcement::full:
            line = "isolamento completo";
            break;
        case Enforcement::partial:
            line = "isolamento parcial";
            break;
        case Enforcement::none:
            line = "sem isolamento";
            break;
    }
    if (outcome.kernelVersion > 0) {
        line += " (Landlock " + std::to_string(outcome.kernelVersion) + ")";
    }
    const char* separator = ": ";
    for (const auto& reason : outcome.unenforced) {
        line.append(separator).append(reason);
        separator = "; ";
    }
    if (!outcome.skipped.empty()) {
        line += "; caminhos ausentes:";
        for (const auto& path : outcome.skipped) {
            line.append(" ").append(path.string());
        }
    }
    return line;
}

}  // namespace sandbox
