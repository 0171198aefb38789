#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The application sandbox: a program confines itself to the folders it was granted, for the
// rest of its life and that of every program it starts. On Linux this is Landlock, used as far
// as the running kernel supports it.
namespace sandbox {

struct Rules {
    // Folders (with everything beneath them) and files whose contents may be read and listed.
    // Nothing anywhere may be executed: a sandboxed program starts no other program. Shared
    // libraries still load, since mapping a library is reading it.
    std::vector<std::filesystem::path> readable;
    // Folders in which files may also be created, written, truncated, renamed and removed.
    // Renaming a file out of one of these folders into another folder is not allowed.
    std::vector<std::filesystem::path> writable;
    // No TCP connections and no listening TCP ports.
    bool denyNetwork = false;
};

enum class Enforcement {
    full,     // every rule holds
    partial,  // the kernel could not enforce all of them: see `unenforced`
    none,     // the program runs unconfined: no Landlock in this kernel, or it refused
};

struct Outcome {
    Enforcement enforcement = Enforcement::none;
    int kernelVersion = 0;  // the Landlock version applied; 0 without Landlock
    // What the kernel could not enforce, or why nothing was (one short phrase each).
    std::vector<std::string> unenforced;
    // Granted paths that could not be opened (usually absent): the program has no access there.
    std::vector<std::filesystem::path> skipped;
};

// Confines the calling process to `rules`, with whatever the kernel supports, and says what
// holds. Never fails: where Landlock is missing the program carries on unconfined, which the
// outcome reports. Call it before the program starts any thread: threads that already run stay
// unconfined (the outcome is then partial and says so).
Outcome restrictSelf(const Rules& rules);

// The same, using no right newer than Landlock `version`: what a kernel of that version would
// enforce. For checking older kernels on a newer one.
Outcome restrictSelfAsVersion(const Rules& rules, int version);

// One line for a log, in the users' language.
std::string describe(const Outcome& outcome);

}  // namespace sandbox
