/*
 * Runs the extension that bundledExtension finds for the running executable with `validate
 * --json`, waits for it to end, and joins the messages of its errors into one string. No
 * extension, a failed start, output of another shape and a report without errors all come back as
 * an empty optional, so a caller has one case to handle.
 */
#include "platform/widgetd/program/PublishingAdvice.h"

#include "platform/widgetd/ServeOptions.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace widgetd {

std::optional<std::string> publishingAdvice() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    auto extension = error ? std::nullopt : bundledExtension(executable);
    if (!extension) {
        return std::nullopt;
    }
    const std::string program = extension->string();
    const gchar* arguments[] = {program.c_str(), "validate", "--json", nullptr};
    gchar* output = nullptr;
    // The check ends with a failure status when it finds errors, which is the case here.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(arguments), nullptr, G_SPAWN_STDERR_TO_DEV_NULL,
                      nullptr, nullptr, &output, nullptr, nullptr, nullptr)) {
        return std::nullopt;
    }
    // Exceptions are off here: text that is not JSON, empty output included, parses to a discarded
    // value, which fails the is_object test below.
    auto report = nlohmann::json::parse(output ? output : "", nullptr, false);
    g_free(output);
    if (!report.is_object() || !report.contains("findings") || !report["findings"].is_array()) {
        return std::nullopt;
    }
    std::string advice;
    for (const auto& finding : report["findings"]) {
        if (finding.is_object() && finding.value("severity", "") == "error" &&
            finding.contains("message") && finding["message"].is_string()) {
            advice += (advice.empty() ? "" : "; ") + finding["message"].get<std::string>();
        }
    }
    return advice.empty() ? std::nullopt : std::optional(advice);
}

}  // namespace widgetd
