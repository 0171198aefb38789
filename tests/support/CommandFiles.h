#pragma once

#include "platform/foundation/Date.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <simdjson.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace commandfiles {

// One command file as the host application reads it.
struct CommandFile {
    std::string name;
    std::string bytes;
    std::string plugin;
    std::string action;
    double at = 0;
};

// Reads a command file with the project's JSON reader, which also checks that it is valid
// UTF-8. A file that is not exactly {"plugin": text, "action": text, "at": number} fails the
// test and comes back with empty fields.
inline CommandFile parse(const std::filesystem::path& path) {
    CommandFile file{path.filename().string(), testsupport::readFile(path), {}, {}, 0};
    simdjson::dom::parser parser;
    simdjson::dom::object object;
    if (auto error = parser.parse(file.bytes).get(object)) {
        ADD_FAILURE() << file.name << ": " << simdjson::error_message(error) << ": " << file.bytes;
        return file;
    }
    std::string_view plugin, action;
    double at = 0;
    if (object.size() != 3 || object["plugin"].get(plugin) || object["action"].get(action) ||
        object["at"].get(at)) {
        ADD_FAILURE() << file.name << " has unexpected members: " << file.bytes;
        return file;
    }
    file.plugin = plugin;
    file.action = action;
    file.at = at;
    return file;
}

// Every entry of actions/ under the group folder, sorted by name; none when it is missing.
inline std::vector<std::string> entryNames(const testsupport::TemporaryAppGroup& group) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(group.root() / "actions", error)) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

inline std::vector<CommandFile> commandFiles(const testsupport::TemporaryAppGroup& group) {
    std::vector<CommandFile> files;
    for (const std::string& name : entryNames(group)) {
        files.push_back(parse(group.root() / "actions" / name));
    }
    return files;
}

// Removes every command file, as the host application does once it has carried them out.
inline void consume(const testsupport::TemporaryAppGroup& group) {
    for (const std::string& name : entryNames(group)) {
        std::filesystem::remove(group.root() / "actions" / name);
    }
}

// A group folder in memory when /dev/shm is there. Each command file is flushed to the disk,
// which costs milliseconds on a real one; tests that send thousands of them check names and
// contents, not the disk, so they need not wait for it.
inline std::unique_ptr<testsupport::TemporaryAppGroup> groupInMemory() {
    const char* previous = std::getenv("TMPDIR");
    std::optional<std::string> saved =
        previous ? std::optional<std::string>(previous) : std::nullopt;
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) {
        ::setenv("TMPDIR", "/dev/shm", 1);
    }
    auto group = std::make_unique<testsupport::TemporaryAppGroup>();
    saved ? ::setenv("TMPDIR", saved->c_str(), 1) : ::unsetenv("TMPDIR");
    return group;
}

// A clock that gives the listed readings in turn and then keeps giving the last one.
class ScriptedClock final : public foundation::ClockSource {
  public:
    explicit ScriptedClock(std::deque<double> readings) : readings_(std::move(readings)) {
        previous_ = install(this);
    }
    ~ScriptedClock() override { install(previous_); }
    ScriptedClock(const ScriptedClock&) = delete;
    ScriptedClock& operator=(const ScriptedClock&) = delete;

    foundation::Date now() override {
        foundation::Date reading{readings_.front()};
        if (readings_.size() > 1) {
            readings_.pop_front();
        }
        return reading;
    }

  private:
    std::deque<double> readings_;
    ClockSource* previous_ = nullptr;
};

}  // namespace commandfiles
