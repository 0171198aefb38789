// desktop-appearance: prints the appearance the desktop asks for, and where it came from.
// With --watch it goes on printing each change; a line "light" or "dark" on its input replaces
// the fallback, and the end of its input ends it.
#include "platform/desktopsettings/DesktopAppearance.h"

#include <glib-unix.h>
#include <unistd.h>

#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr char usageText[] =
    "uso: desktop-appearance [--fallback light|dark] [--time-limit MS] [--watch]\n";

struct CommandOptions {
    desktop::Appearance fallback = desktop::Appearance::light;
    desktop::DesktopAppearance::Options appearance;
    bool watch = false;
};

std::optional<CommandOptions> parse(int argc, char** argv) {
    CommandOptions options;
    for (int index = 1; index < argc; ++index) {
        std::string_view option = argv[index];
        if (option == "--watch") {
            options.watch = true;
            continue;
        }
        // Options other than --watch take a value; the index then steps past it, so the loop does
        // not read it as an option.
        if (index + 1 >= argc) {
            std::cerr << "desktop-appearance: falta o valor de " << option << "\n";
            return std::nullopt;
        }
        std::string_view value = argv[++index];
        if (option == "--fallback") {
            auto fallback = desktop::appearanceNamed(value);
            if (!fallback) {
                std::cerr << "desktop-appearance: aparência desconhecida: " << value
                          << " (light ou dark)\n";
                return std::nullopt;
            }
            options.fallback = *fallback;
        } else if (option == "--time-limit") {
            unsigned milliseconds = 0;
            auto [end, error] = std::from_chars(value.begin(), value.end(), milliseconds);
            // The whole text must be a number: "10ms" stops at the m and is refused, as are an
            // empty value, a minus sign, an overflow and zero.
            if (error != std::errc() || end != value.end() || milliseconds == 0) {
                std::cerr << "desktop-appearance: tempo inválido: " << value
                          << " (milissegundos, maior que zero)\n";
                return std::nullopt;
            }
            options.appearance.portalTimeLimit = std::chrono::milliseconds(milliseconds);
        } else {
            std::cerr << "desktop-appearance: opção desconhecida: " << option << "\n";
            return std::nullopt;
        }
    }
    return options;
}

// std::endl flushes each line, so a program reading through a pipe sees a change when it happens.
void print(desktop::Appearance appearance, desktop::AppearanceSource source) {
    std::cout << desktop::appearanceName(appearance) << ' ' << desktop::appearanceSourceName(source)
              << std::endl;
}

// What onInput needs between calls. Both pointers are borrowed from main, and `pending` holds
// input whose newline has not arrived yet.
struct Watch {
    GMainLoop* loop;
    desktop::DesktopAppearance* appearance;
    std::string pending;
};

gboolean onInput(gint fd, GIOCondition, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    char buffer[256];
    ssize_t count = read(fd, buffer, sizeof buffer);
    // Zero is the end of input and a negative count a failed read; either one stops the loop.
    if (count <= 0) {
        g_main_loop_quit(watch->loop);
        return G_SOURCE_REMOVE;
    }
    watch->pending.append(buffer, static_cast<std::size_t>(count));
    // One read can carry several lines or part of one: "dark", a newline and "li" applies dark and
    // leaves "li" until "ght" and a newline arrive.
    for (auto end = watch->pending.find('\n'); end != std::string::npos;
         end = watch->pending.find('\n')) {
        std::string line = watch->pending.substr(0, end);
        watch->pending.erase(0, end + 1);
        if (auto fallback = desktop::appearanceNamed(line)) {
            // Before the portal has answered this only stores the fallback, which then counts when
            // the appearance settles; afterwards a resulting change is printed within this call.
            watch->appearance->setFallback(*fallback);
        } else {
            std::cerr << "desktop-appearance: aparência desconhecida: " << line
                      << " (light ou dark)\n";
        }
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

// Returns 2 for bad arguments, 1 without a session bus and 0 once the loop has ended.
int main(int argc, char** argv) {
    auto options = parse(argc, argv);
    if (!options) {
        std::cerr << usageText;
        return 2;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::cerr << "desktop-appearance: sem barramento de sessão: " << error->message << "\n";
        g_error_free(error);
        return 1;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    bool watch = options->watch;
    // Can be built before the loop runs: its events come from the main context, so `settled` finds
    // the loop running when it quits it.
    desktop::DesktopAppearance appearance(
        bus, options->fallback,
        {.settled =
             [loop, watch](desktop::Appearance value, desktop::AppearanceSource source) {
                 print(value, source);
                 if (!watch) {
                     g_main_loop_quit(loop);
                 }
             },
         .changed = &print},
        options->appearance);
    Watch input{loop, &appearance, {}};
    if (watch) {
        // G_IO_HUP is watched too, so a closed pipe with nothing left to read still wakes onInput,
        // which then ends the loop.
        g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), &onInput,
                      &input);
    }
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    // The appearance object is destroyed only after this, on return; it holds its own reference to
    // the bus, so its clean-up still has a connection.
    g_object_unref(bus);
    return 0;
}
