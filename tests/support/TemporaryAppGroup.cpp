/*
 * Gives a test its own data home by creating a folder and pointing XDG_DATA_HOME at it, then
 * undoes both on destruction. The variable belongs to the whole process, so objects whose lives
 * overlap must be destroyed in reverse order.
 */
#include "tests/support/TemporaryAppGroup.h"

#include "tavrinel/BuildIdentity.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TemporaryAppGroup::TemporaryAppGroup() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavrinel-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dataHome_ = pattern;
    std::filesystem::create_directories(root());
    if (const char* previous = std::getenv("XDG_DATA_HOME")) {
        // The flag tells an unset variable from an empty one. The value is copied because setenv
        // may invalidate the pointer.
        hadDataHome_ = true;
        previousDataHome_ = previous;
    }
    ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
}

TemporaryAppGroup::~TemporaryAppGroup() {
    if (hadDataHome_) {
        ::setenv("XDG_DATA_HOME", previousDataHome_.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    std::error_code ignored;
    // Restores the owner's access to the top folder, which removal needs if a test took it away.
    // Errors are ignored, as a destructor must not throw.
    std::filesystem::permissions(dataHome_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dataHome_, ignored);
}

std::filesystem::path TemporaryAppGroup::root() const {
    return dataHome_ / "group-containers" / std::string(tavrinel::build::appGroupIdentifier);
}

void TemporaryAppGroup::write(std::string_view relativePath, std::string_view contents) const {
    auto path = root() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

}  // namespace testsupport
