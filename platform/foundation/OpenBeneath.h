#pragma once

#include "platform/foundation/FileDescriptor.h"

#include <sys/types.h>

namespace foundation {

// Opens `path` relative to the open folder `folder` without ever leaving it, as open(2) with
// `flags` and `mode` would. Every step of the path is resolved inside the folder: an absolute
// path, ".." that climbs above the folder, a symbolic link whose target is absolute or lies
// outside, and the kernel's magic links (/proc/<pid>/fd/...) all fail, and so does a path that
// another process moves out from under the walk. Relative links that stay inside are followed.
// Empty (errno set) on failure.
//
// Kernels before 5.6 lack the call that checks this in one step (openat2 with RESOLVE_BENEATH).
// There the path is walked one component at a time with O_NOFOLLOW instead, which is stricter:
// no symbolic link is followed at all.
FileDescriptor openBeneath(int folder, const char* path, int flags, mode_t mode = 0);

// The component-by-component walk on its own, so that it can be checked on any kernel.
FileDescriptor openBeneathByWalking(int folder, const char* path, int flags, mode_t mode = 0);

}  // namespace foundation
