#pragma once

#include <filesystem>
#include <string_view>

namespace testsupport {

// A new empty folder in the system's temporary folder, removed with all it holds when the object
// goes, whether the test passed or not. `prefix` starts its name, to tell whose it is.
class TemporaryFolder {
  public:
    explicit TemporaryFolder(std::string_view prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace testsupport
