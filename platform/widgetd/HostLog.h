#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

namespace widgetd {

// The host's log: one line per event, with the time, appended to a file and copied to standard
// error (where a service manager keeps it too). Safe from any thread.
class HostLog {
  public:
    explicit HostLog(std::filesystem::path file);
    void write(std::string_view message);
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

}  // namespace widgetd
