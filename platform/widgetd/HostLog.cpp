#include "platform/widgetd/HostLog.h"

#include <cstdio>
#include <ctime>
#include <system_error>

namespace widgetd {

HostLog::HostLog(std::filesystem::path file) : file_(std::move(file)) {
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
}

void HostLog::write(std::string_view message) {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char stamp[96];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  now.tv_nsec / 1000000);
    std::lock_guard lock(mutex_);
    std::fprintf(stderr, "widgetd: %.*s\n", static_cast<int>(message.size()), message.data());
    if (std::FILE* log = std::fopen(file_.c_str(), "a")) {
        std::fprintf(log, "%s %.*s\n", stamp, static_cast<int>(message.size()), message.data());
        std::fclose(log);
    }
}

}  // namespace widgetd
