/*
 * Turns the `serve` command line into the host's options. Defaults for the folders come first,
 * then each option and its value are read as a pair and checked, and last the extension is looked
 * for in the bundle if none was named. Bad input leaves through OptionsError, so a returned
 * HostOptions has an extension path.
 */
#include "platform/widgetd/ServeOptions.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace widgetd {
namespace {

std::filesystem::path userFolder(const char* folder) {
    return std::filesystem::path(folder) / "tavrinel";
}

double seconds(const std::string& option, const std::string& text) {
    char* end = nullptr;
    double value = g_ascii_strtod(text.c_str(), &end);
    // The end pointer must reach the terminator, so "5s" is refused, as are infinities, NaN,
    // negatives and more than one day.
    if (text.empty() || !end || *end != '\0' || !std::isfinite(value) || value < 0 ||
        value > 86400) {
        throw OptionsError{option + " espera segundos (0 a 86400), não " + text};
    }
    return value;
}

std::chrono::milliseconds duration(const std::string& option, const std::string& text) {
    // Fractions are kept down to the millisecond and cut below it: "1.5" gives 1500, "0.0004"
    // gives 0.
    return std::chrono::milliseconds(static_cast<long long>(seconds(option, text) * 1000));
}

// Every option of `serve` that the host reads; each takes a value.
constexpr std::string_view valueOptions[] = {"--extension",       "--appearance", "--scale",
                                             "--request-timeout", "--idle-exit",  "--coalesce",
                                             "--min-reload"};

}  // namespace

std::filesystem::path logPath() {
    return userFolder(g_get_user_state_dir()) / "widgetd.log";
}

std::optional<std::filesystem::path> bundledExtension(const std::filesystem::path& executable) {
    // From X/Contents/MacOS/widgetd the two parents lead to X/Contents, and so to
    // X/Contents/PlugIns. A missing folder leaves the candidates empty.
    std::filesystem::path plugIns = executable.parent_path().parent_path() / "PlugIns";
    std::error_code error;
    std::vector<std::filesystem::path> candidates;
    for (const auto& item : std::filesystem::directory_iterator(plugIns, error)) {
        if (item.path().extension() == ".appex") {
            candidates.push_back(item.path());
        }
    }
    // Directory order is unspecified; sorting makes the choice the same on each start.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& appex : candidates) {
        auto program = appex / "Contents" / "MacOS" / appex.stem();
        if (std::filesystem::is_regular_file(program, error)) {
            return program;
        }
    }
    return std::nullopt;
}

HostOptions serveOptions(std::span<const std::string> arguments,
                         const std::filesystem::path& executable) {
    HostOptions options;
    options.placements = userFolder(g_get_user_config_dir()) / "widgets.json";
    options.pictures = userFolder(g_get_user_cache_dir()) / "widgets";
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& option = arguments[index];
        if (!option.starts_with("-")) {
            throw OptionsError{"argumento inválido: " + option};
        }
        // The name is checked before the value, so an unknown option in last place is reported as
        // unknown and not as lacking a value.
        if (std::find(std::begin(valueOptions), std::end(valueOptions), option) ==
            std::end(valueOptions)) {
            throw OptionsError{"opção desconhecida: " + option};
        }
        if (index + 1 >= arguments.size()) {
            throw OptionsError{"falta o valor de " + option};
        }
        // Advancing the index here consumes the value, so one that starts with a dash is not taken
        // for an option. When an option is repeated, the last value stands.
        const std::string& value = arguments[++index];
        if (option == "--extension") {
            options.extension = value;
        } else if (option == "--appearance") {
            if (value != "light" && value != "dark") {
                throw OptionsError{"aparência desconhecida: " + value + " (light ou dark)"};
            }
            options.rendering.appearance = value;
        } else if (option == "--scale") {
            if (value != "1" && value != "2" && value != "3") {
                throw OptionsError{"escala inválida: " + value + " (1, 2 ou 3)"};
            }
            options.rendering.scale = value[0] - '0';
        } else if (option == "--request-timeout") {
            options.requestTimeLimit = duration(option, value);
        } else if (option == "--idle-exit") {
            options.idleExit = duration(option, value);
        } else if (option == "--coalesce") {
            options.coalesce = duration(option, value);
        } else if (option == "--min-reload") {
            options.minimumReloadInterval = seconds(option, value);
        }
    }
    // An explicitly empty --extension also ends up here and falls back to the bundle.
    if (options.extension.empty()) {
        auto found = bundledExtension(executable);
        if (!found) {
            throw OptionsError{"não encontrei a extensão do pacote ao lado de " +
                               executable.string() + "; indique-a com --extension"};
        }
        options.extension = found->string();
    }
    return options;
}

}  // namespace widgetd
