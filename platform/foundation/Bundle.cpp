/*
 * Finds the program's resource folder from the location of its executable and looks up texts in
 * JSON tables there. A lookup goes through strings(), which loads a table on first use and keeps
 * it in tables_, so later lookups touch no file. A missing folder, file or key ends in the key
 * itself being returned.
 */
#include "platform/foundation/Bundle.h"

#include "platform/foundation/Data.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <mutex>

namespace foundation {
namespace {

std::optional<std::filesystem::path> executableFolder() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return executable.parent_path();
}

std::optional<std::filesystem::path> mainResourcePath() {
    auto folder = executableFolder();
    if (!folder) {
        return std::nullopt;
    }
    // The first existing folder wins. For /x/MacOS/tool the candidates are /x/Resources, once
    // normalised, then /x/MacOS/Resources.
    for (auto candidate : {*folder / ".." / "Resources", *folder / "Resources"}) {
        std::error_code error;
        if (std::filesystem::is_directory(candidate, error)) {
            return candidate.lexically_normal();
        }
    }
    return std::nullopt;
}

// One lock shared by all bundles, guarding each one's tables_.
std::mutex tablesMutex;

}  // namespace

const Bundle& Bundle::main() {
    static const Bundle bundle(mainResourcePath());
    return bundle;
}

Bundle::Bundle(std::optional<std::filesystem::path> resourcePath)
    : resourcePath_(std::move(resourcePath)) {}

const std::map<std::string, std::string, std::less<>>& Bundle::strings(
    std::string_view table) const {
    std::lock_guard lock(tablesMutex);
    if (auto found = tables_.find(table); found != tables_.end()) {
        return found->second;
    }
    // The entry is made before loading, so a table that fails to load stays empty and is not tried
    // again. Map nodes never move, so the returned reference outlives the lock while other tables
    // are added.
    auto& strings = tables_[std::string(table)];
    if (!resourcePath_) {
        return strings;
    }
    auto file = Data::contentsOfFile(*resourcePath_ / (std::string(localization) + ".lproj") /
                                     (std::string(table) + ".json"));
    if (!file) {
        return strings;
    }
    // A table that is not an object of texts is no table; entries of other kinds are skipped.
    auto object = nlohmann::json::parse(file->view(), nullptr, false);
    // Malformed JSON also ends here: with exceptions off, parse returns a discarded value, which
    // is not an object.
    if (object.is_object()) {
        for (const auto& [key, value] : object.items()) {
            if (value.is_string()) {
                strings.emplace(key, value.get<std::string>());
            }
        }
    }
    return strings;
}

std::string Bundle::localizedString(std::string_view key, std::string_view table) const {
    const auto& entries = strings(table);
    if (auto found = entries.find(key); found != entries.end()) {
        return found->second;
    }
    return std::string(key);
}

}  // namespace foundation
