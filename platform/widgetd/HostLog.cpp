/*
 * Sends each message to one of two places: the journal function in the options when there is one,
 * otherwise both standard error and a log file of limited size. write filters by level and
 * chooses; append opens the file, moves it aside when full and adds the line. serviceJournal
 * builds the function for a process whose standard error is the journal, and returns null
 * elsewhere, which leaves write on the file path.
 */
#include "platform/widgetd/HostLog.h"

#include "platform/widgetd/OwnFolder.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace widgetd {
namespace {

// These are syslog's priorities, where a lower number is more severe.
int priorityOf(HostLog::Level level) {
    switch (level) {
        case HostLog::Level::debug:
            return 7;
        case HostLog::Level::info:
            return 6;
        case HostLog::Level::warning:
            return 4;
        case HostLog::Level::error:
            return 3;
    }
    return 6;
}

// Only the text for standard error and the file gets this prefix; the journal receives the level
// as its priority instead.
const char* labelOf(HostLog::Level level) {
    switch (level) {
        case HostLog::Level::debug:
            return "";
        case HostLog::Level::info:
            return "";
        case HostLog::Level::warning:
            return "aviso: ";
        case HostLog::Level::error:
            return "erro: ";
    }
    return "";
}

std::string stamp() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; the division cuts
    // nanoseconds to whole milliseconds, so 987654321 becomes 987.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  now.tv_nsec / 1000000);
    return text;
}

// The file in its open folder, for appending, without following a link put in its place nor
// waiting on a pipe.
int openLog(int folder, const std::string& name) {
    // O_APPEND puts each write at the file's current end, even when another process has made it
    // grow since.
    return ::openat(folder, name.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK,
                    0600);
}

}  // namespace

HostLog::HostLog(std::filesystem::path file, Options options)
    : file_(std::move(file)), options_(std::move(options)) {}

HostLog::Journal HostLog::serviceJournal() {
    // Child processes inherit JOURNAL_STREAM even when their standard error was redirected, so the
    // descriptor itself is checked too.
    if (!g_getenv("JOURNAL_STREAM") || !g_log_writer_is_journald(STDERR_FILENO)) {
        return nullptr;
    }
    return [](int priority, std::string_view message) {
        // A length of -1 tells GLib the value ends in a null byte, which a string_view does not
        // promise; hence the copy.
        const std::string text(message);
        const std::string level = std::to_string(priority);
        const GLogField fields[] = {
            {"MESSAGE", text.c_str(), -1},
            {"PRIORITY", level.c_str(), -1},
            {"SYSLOG_IDENTIFIER", "widgetd", -1},
            {"GLIB_DOMAIN", "widgetd", -1},
        };
        const GLogLevelFlags flags = priority <= 3   ? G_LOG_LEVEL_CRITICAL
                                     : priority == 4 ? G_LOG_LEVEL_WARNING
                                     : priority == 7 ? G_LOG_LEVEL_DEBUG
                                                     : G_LOG_LEVEL_INFO;
        g_log_writer_journald(flags, fields, G_N_ELEMENTS(fields), nullptr);
    };
}

void HostLog::write(Level level, std::string_view message) {
    if (level == Level::debug && !options_.verbose) {
        return;
    }
    if (options_.journal) {
        options_.journal(priorityOf(level), message);
        return;
    }
    const std::string text = std::string(labelOf(level)) + std::string(message);
    // Held over both outputs, so that lines of different threads come in the same order in each,
    // and guards folderReported_ and the renaming in append.
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "widgetd: %s\n", text.c_str());
    append(stamp() + " " + text + "\n");
}

// The folder is opened anew for each line, so that the log follows it being removed and made
// again; the size is read from the open file, as another process of the host may write to it.
void HostLog::append(std::string_view line) {
    auto opened = openOwnFolder(file_.parent_path().parent_path(), file_.parent_path().filename());
    if (auto* why = std::get_if<std::string>(&opened)) {
        // The message itself has already gone to standard error; the flag keeps this reason from
        // being repeated with every line.
        if (!folderReported_) {
            std::fprintf(stderr, "widgetd: o log fica só aqui: %s\n", why->c_str());
            folderReported_ = true;
        }
        return;
    }
    const int folder = std::get<foundation::FileDescriptor>(opened).get();
    const std::string name = file_.filename().string();
    int fd = openLog(folder, name);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    // The check comes before writing: with a limit of 1000, a file of 950 takes a line of 50 but
    // is moved aside for one of 51. The rename replaces an earlier ".1", so one old file is kept.
    // If it fails, the same file is opened again and goes on growing.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::size_t>(status.st_size) + line.size() > options_.fileLimit) {
        ::close(fd);
        ::renameat(folder, name.c_str(), folder, (name + ".1").c_str());
        fd = openLog(folder, name);
        if (fd < 0) {
            return;
        }
    }
    // A link refused above; anything else that is no plain file is not written to either.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        (void)!::write(fd, line.data(), line.size());
    }
    ::close(fd);
}

}  // namespace widgetd
