// widgetd-front: widgetd's front ends that show windows, run by `widgetd desktop` and
// `widgetd gallery`. Clients of the host on the bus, like the page and the GNOME Shell extension.
#include "platform/widgetd/HostLog.h"
#include "platform/widgetd/ServeOptions.h"
#include "platform/widgetd/desktop/DesktopFront.h"
#include "platform/widgetd/gallery/GalleryProgram.h"
#include "platform/widgetd/program/Usage.h"

#include <glib-unix.h>

#include <csignal>
#include <iostream>
#include <span>
#include <string>
#include <vector>

namespace {

gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

// The placed widgets as windows.
int runDesktop(std::span<const std::string> arguments) {
    widgetd::desktop::DesktopOptions options;
    try {
        auto rest = widgetd::desktop::takeDesktopOptions(arguments, options);
        if (!rest.empty()) {
            throw widgetd::OptionsError{"opção desconhecida: " + rest.front()};
        }
    } catch (const widgetd::OptionsError& error) {
        std::cerr << "widgetd: " << error.message << "\n" << widgetd::usageText();
        return 2;
    }
    widgetd::HostLog log(widgetd::logPath());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_unix_signal_add(SIGINT, &quit, loop);
    int status = 0;
    {
        widgetd::desktop::DesktopFront front(log, options, loop);
        if (front.start()) {
            // Where nothing can be shown the front end ends at once, and not as a failure that
            // a service manager would start again.
            if (front.canShow()) {
                g_main_loop_run(loop);
            }
        } else {
            std::cerr
                << "widgetd: sem tela ou sem barramento para mostrar os widgets; veja o log\n";
            status = 1;
        }
    }
    g_main_loop_unref(loop);
    return status;
}

int runGallery(std::span<const std::string> arguments) {
    if (!arguments.empty()) {
        std::cerr << "widgetd: "
                  << widgetd::unknownOption(arguments).value_or("argumento inválido: " +
                                                                arguments[0])
                  << "\n"
                  << widgetd::usageText();
        return 2;
    }
    return widgetd::gallery::runGallery();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::string command = arguments.empty() ? "" : arguments[0];
    std::span<const std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1),
                                      arguments.end());
    if (command == "desktop") {
        return runDesktop(rest);
    }
    if (command == "gallery") {
        return runGallery(rest);
    }
    std::cerr << "widgetd-front: desktop ou gallery; é o widgetd que o inicia\n"
              << widgetd::usageText();
    return 2;
}
