// widgetd: keeps the placed widgets of a widget extension current and opens their deep links.
#include "platform/widgetd/ServeOptions.h"
#include "platform/widgetd/desktop/DesktopFront.h"
#include "platform/widgetd/http/AccessToken.h"
#include "platform/widgetd/http/PageServer.h"
#include "platform/widgetd/program/BrowserLaunch.h"
#include "platform/widgetd/program/Client.h"
#include "platform/widgetd/program/HostService.h"
#include "platform/widgetd/program/Usage.h"

#include <glib-unix.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

std::filesystem::path ownPath(const char* argv0) {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : path;
}

gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_CONTINUE;
}

// The page's address with its token, as `serve --http` left it; opened in the user's browser
// when asked.
int openPage(std::span<const std::string> arguments) {
    constexpr std::string_view options[] = {"--browser"};
    if (auto unknown = widgetd::unknownOption(arguments, options)) {
        std::cerr << "widgetd: " << *unknown << "\n" << widgetd::usageText();
        return 2;
    }
    const bool browser = arguments.size() == 1;
    if (arguments.size() > 1) {
        std::cerr << widgetd::usageText();
        return 2;
    }
    auto address = widgetd::http::readAddressFile(widgetd::http::addressFilePath());
    if (!address) {
        std::cerr << "widgetd: a página não está no ar; inicie-a com: widgetd serve --http\n";
        return 1;
    }
    std::cout << address->url() << "\n";
    // A browser that ends in failure this soon never showed the page.
    if (browser) {
        if (auto failure = widgetd::openInBrowser(address->url(), std::chrono::seconds(3))) {
            std::cerr << "widgetd: não consegui abrir o navegador: " << *failure << "\n";
            return 1;
        }
    }
    return 0;
}

// The page server, listening, its address written where `widgetd open` finds it.
std::unique_ptr<widgetd::http::PageServer> startPage(widgetd::HostService& service,
                                                     widgetd::HostLog& log,
                                                     const std::string& extension,
                                                     const std::filesystem::path& addressFile) {
    auto token = widgetd::http::newAccessToken();
    if (!token) {
        throw widgetd::http::PageServerError("sem números aleatórios para o token");
    }
    auto page = std::make_unique<widgetd::http::PageServer>(
        service.host(), log,
        widgetd::http::PageServer::Options{
            .token = *token,
            .systemAppearance = [&service] { return service.desktopAppearance(); },
            .holdAppearance =
                [&service](std::optional<std::string> held) {
                    service.holdAppearance(std::move(held));
                },
            .extension = extension});
    const unsigned port = page->listen();
    if (!widgetd::http::writeAddressFile(addressFile, {port, *token})) {
        throw widgetd::http::PageServerError("não consegui gravar " + addressFile.string());
    }
    return page;
}

int serve(std::span<const std::string> givenArguments, const std::filesystem::path& executable) {
    std::vector<std::string> arguments(givenArguments.begin(), givenArguments.end());
    const bool http = std::erase(arguments, std::string("--http")) > 0;
    widgetd::HostOptions options;
    widgetd::desktop::DesktopOptions desktopOptions;
    try {
        auto hostArguments = widgetd::desktop::takeDesktopOptions(arguments, desktopOptions);
        options = widgetd::serveOptions(hostArguments, executable);
    } catch (const widgetd::OptionsError& error) {
        std::cerr << "widgetd: " << error.message << "\n" << widgetd::usageText();
        return 2;
    }
    // A dying extension must not take the host with it through a write to its closed input.
    std::signal(SIGPIPE, SIG_IGN);
    widgetd::HostLog log(widgetd::logPath());
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_unix_signal_add(SIGINT, &quit, loop);
    int status = 0;
    const std::string extension = options.extension;
    const auto addressFile = widgetd::http::addressFilePath();
    {
        widgetd::HostService service(std::move(options), log, loop);
        std::unique_ptr<widgetd::http::PageServer> page;
        bool pageFailed = false;
        if (http) {
            service.whenServing([&] {
                try {
                    page = startPage(service, log, extension, addressFile);
                } catch (const widgetd::http::PageServerError& error) {
                    page.reset();
                    log.write(error.what());
                    std::cerr << "widgetd: " << error.what() << "\n";
                    pageFailed = true;
                    g_main_loop_quit(loop);
                }
            });
        }
        std::optional<widgetd::desktop::DesktopFront> desktop;
        try {
            service.start();
            if (desktopOptions.enabled) {
                desktop.emplace(service.host(), log, desktopOptions);
                if (!desktop->start()) {
                    std::cerr << "widgetd: sem tela para mostrar os widgets; veja o log\n";
                    status = 1;
                }
            }
            if (status == 0) {
                g_main_loop_run(loop);
                status = service.failed() || pageFailed ? 1 : 0;
            }
        } catch (const widgetd::PlacementsError& error) {
            log.write(error.what());
            status = 1;
        }
        if (page) {
            std::error_code ignored;
            std::filesystem::remove(addressFile, ignored);
        }
    }
    log.write("encerrado");
    g_main_loop_unref(loop);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (auto answered = widgetd::answerGeneralOption(arguments, std::cout)) {
        return *answered;
    }
    if (arguments.empty()) {
        std::cerr << widgetd::usageText();
        return 2;
    }
    const std::string command = arguments[0];
    std::span<const std::string> rest(arguments.begin() + 1, arguments.end());
    if (command == "serve") {
        return serve(rest, ownPath(argv[0]));
    }
    if (command == "open") {
        return openPage(rest);
    }
    if (command == "place" || command == "remove" || command == "list" || command == "click" ||
        command == "reload") {
        return widgetd::runClientCommand(command, rest);
    }
    std::cerr << "widgetd: comando desconhecido: " << command << "\n" << widgetd::usageText();
    return 2;
}
