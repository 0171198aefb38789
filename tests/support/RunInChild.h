#pragma once

#include <functional>
#include <string>

namespace testsupport {

struct ChildResult {
    int exitStatus = -1;  // -1 when the child did not exit normally
    std::string output;   // what it wrote to the descriptor it was given
};

// Runs `body` in a forked copy of this process, for changes that must not reach the test
// itself (such as confining it). The child exits with the body's result; it can hand bytes
// back by writing them to the descriptor the body receives.
ChildResult runInChild(const std::function<int(int output)>& body);

}  // namespace testsupport
