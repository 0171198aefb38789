#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

namespace widgetd {

// The host's log, for the person who runs it: what was placed and removed, what failed,
// appearance changes, front ends coming and going. The work of each round is written only
// when verbose. Safe from any thread.
//
// Under a service manager's journal the lines go there, with their priority, and nowhere else.
// Otherwise each line, with the time, is appended to a file and copied to standard error. A
// file about to pass its size limit becomes the one older file kept (".1") and a new one starts.
// The file's folder is the host's own: a link found there or in the file's place is not
// followed, and the lines then go to standard error alone.
class HostLog {
  public:
    enum class Level { debug, info, warning, error };

    // A journal's writer: the syslog priority (3 error, 4 warning, 6 info, 7 debug) and the
    // message.
    using Journal = std::function<void(int priority, std::string_view message)>;

    struct Options {
        bool verbose = false;
        std::size_t fileLimit = 1024 * 1024;
        Journal journal;  // none: the file and standard error
    };

    explicit HostLog(std::filesystem::path file) : HostLog(std::move(file), Options{}) {}
    HostLog(std::filesystem::path file, Options options);

    // The journal of the service manager this process runs under, when its standard error is
    // connected to one (JOURNAL_STREAM names it); none otherwise.
    static Journal serviceJournal();

    void write(std::string_view message) { write(Level::info, message); }
    void write(Level level, std::string_view message);
    void debug(std::string_view message) { write(Level::debug, message); }
    void warning(std::string_view message) { write(Level::warning, message); }
    void error(std::string_view message) { write(Level::error, message); }

    bool verbose() const { return options_.verbose; }
    const std::filesystem::path& file() const { return file_; }

  private:
    void append(std::string_view line);

    std::filesystem::path file_;
    Options options_;
    std::mutex mutex_;
    bool folderReported_ = false;
};

}  // namespace widgetd
