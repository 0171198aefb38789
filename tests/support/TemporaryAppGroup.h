#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// A throw-away data home holding the application-group container, installed as XDG_DATA_HOME
// for the life of the object (the previous value comes back afterwards).
class TemporaryAppGroup {
  public:
    TemporaryAppGroup();
    ~TemporaryAppGroup();
    TemporaryAppGroup(const TemporaryAppGroup&) = delete;
    TemporaryAppGroup& operator=(const TemporaryAppGroup&) = delete;

    // The data home (what XDG_DATA_HOME names) and the group container inside it.
    const std::filesystem::path& dataHome() const { return dataHome_; }
    std::filesystem::path root() const;

    // Writes `contents` to `relativePath` under the container, creating folders on the way.
    void write(std::string_view relativePath, std::string_view contents) const;

  private:
    std::filesystem::path dataHome_;
    std::string previousDataHome_;
    bool hadDataHome_ = false;
};

// The whole contents of a file, or throws.
std::string readFile(const std::filesystem::path& path);

}  // namespace testsupport
