#pragma once

#include <filesystem>
#include <vector>

// A sanitized build's leak checker runs when the program ends, inside the sandbox: it reads the
// program's own memory map and threads, and the suppressions files its options name.
#if defined(__SANITIZE_ADDRESS__)
#define SANDBOX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANDBOX_LEAK_CHECKED 1
#endif
#endif

namespace sandbox {

// What the leak checker reads at the end; nothing in other builds.
std::vector<std::filesystem::path> leakCheckerReadablePaths();
// The symbolizer it starts to name the functions its suppressions match; nothing in other
// builds or when there is none.
std::vector<std::filesystem::path> leakCheckerExecutables();
// Starts that symbolizer now, before the process is confined: one started from inside the
// sandbox at exit fails now and then, and the leak check then ends the program with SIGPIPE.
// Does nothing in other builds.
void startLeakCheckerSymbolizer();

}  // namespace sandbox
