// widgetd: keeps the placed widgets of a widget extension current and opens their deep links.
#include "platform/widgetd/ServeOptions.h"
#include "platform/widgetd/desktop/DesktopOptions.h"
#include "platform/widgetd/http/AccessToken.h"
#include "platform/widgetd/http/PageServer.h"
#include "platform/widgetd/program/BrowserLaunch.h"
#include "platform/widgetd/program/Client.h"
#include "platform/widgetd/program/HostService.h"
#include "platform/widgetd/program/Usage.h"

#include <glib-unix.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The link names the running file even when the shell found it through PATH and argv[0] is a bare
// word. If the link cannot be read, argv[0] is resolved against the current directory instead.
std::filesystem::path ownPath(const char* argv0) {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : path;
}

// GLib calls this from the main loop, not in signal context, so quitting the loop here is allowed.
// Keeping the source keeps its handler installed: a second SIGTERM during the shutdown does not
// fall back to killing the process.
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
    // From here on a failure is 1, the page or the browser; 2 is kept for a wrong command line.
    auto address = widgetd::http::readAddressFile(widgetd::http::addressFilePath());
    if (!address) {
        std::cerr << "widgetd: a página não está no ar; inicie-a com: widgetd serve --http\n";
        return 1;
    }
    // Goes out before the browser is tried, so the address is there to copy even when that fails.
    // Messages go to standard error, leaving the address alone on standard output.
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
    // The two functions below hold the service by reference, so the service must outlive the page.
    // In serve() it does, being declared first.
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
    // Listening comes first because the port in the address file is its result; whoever reads the
    // file finds a port already open. If the write fails, the throw destroys the page on its way
    // out.
    const unsigned port = page->listen();
    if (!widgetd::http::writeAddressFile(addressFile, {port, *token})) {
        throw widgetd::http::PageServerError("não consegui gravar " + addressFile.string());
    }
    return page;
}

// The front ends that show windows are a program of their own beside this one (see
// widgetd-front), so that the host never loads GTK.
std::filesystem::path frontProgram(const std::filesystem::path& executable) {
    return executable.parent_path() / "widgetd-front";
}

int runFront(const std::filesystem::path& executable, std::span<const std::string> arguments) {
    // argv points into this string and into `arguments` without copying, so both must stay alive
    // until execv.
    const std::string program = frontProgram(executable).string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) {
        // The command word is among them: main passes the whole list, and `widgetd gallery`
        // becomes `widgetd-front gallery`.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    // Reached only when execv failed; on success this process has become the other program and
    // nothing here returns.
    std::cerr << "widgetd: não consegui iniciar " << program << ": " << std::strerror(errno)
              << "\n";
    return 1;
}

// `serve --desktop`: the desktop front end as a process of its own beside the host, ended with
// it.
class DesktopChild {
  public:
    DesktopChild(const std::filesystem::path& executable, widgetd::desktop::WindowLayer layer)
        : executable_(frontProgram(executable)), layer_(layer) {}
    ~DesktopChild() {
        // A child that was not spawned leaves 0, and kill with pid 0 would signal the host's own
        // process group. The wait blocks until the child has ended and collects it, so no zombie
        // stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would signal and wait for the same child a second time.
    DesktopChild(const DesktopChild&) = delete;
    DesktopChild& operator=(const DesktopChild&) = delete;

    bool spawn(widgetd::HostLog& log) {
        std::string program = executable_.string();
        std::vector<char*> argv{
            program.data(), const_cast<char*>("desktop"), const_cast<char*>("--desktop-layer"),
            const_cast<char*>(layer_ == widgetd::desktop::WindowLayer::below ? "below" : "desktop"),
            nullptr};
        GError* error = nullptr;
        // DO_NOT_REAP_CHILD leaves the child to the destructor's waitpid; without it GLib puts a
        // process in between and the pid could not be waited for here.
        if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                           nullptr, &pid_, &error)) {
            log.write(std::string("não consegui iniciar a área de trabalho: ") + error->message);
            g_clear_error(&error);
            return false;
        }
        return true;
    }

  private:
    std::filesystem::path executable_;
    widgetd::desktop::WindowLayer layer_;
    GPid pid_ = 0;
};

int serve(std::span<const std::string> givenArguments, const std::filesystem::path& executable) {
    std::vector<std::string> arguments(givenArguments.begin(), givenArguments.end());
    // The switches taken out here do not reach the option parsers below. erase counts what it
    // removed, so a repeated switch is the same as one.
    const bool http = std::erase(arguments, std::string("--http")) > 0;
    // Each round's work in the log too, for whoever looks into the host's doings.
    const bool verbose = std::erase(arguments, std::string("--verbose")) > 0;
    widgetd::HostOptions options;
    widgetd::desktop::DesktopOptions desktopOptions;
    try {
        // The desktop's options are taken first and what is left goes on to the host's parser,
        // which decides about words that neither knows.
        auto hostArguments = widgetd::desktop::takeDesktopOptions(arguments, desktopOptions);
        options = widgetd::serveOptions(hostArguments, executable);
    } catch (const widgetd::OptionsError& error) {
        std::cerr << "widgetd: " << error.message << "\n" << widgetd::usageText();
        return 2;
    }
    // A dying extension must not take the host with it through a write to its closed input.
    std::signal(SIGPIPE, SIG_IGN);
    widgetd::HostLog log(widgetd::logPath(),
                         {.verbose = verbose, .journal = widgetd::HostLog::serviceJournal()});
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_unix_signal_add(SIGINT, &quit, loop);
    int status = 0;
    // Copied now because `options` is moved into the service below, while the page needs the
    // program's name later.
    const std::string extension = options.extension;
    const auto addressFile = widgetd::http::addressFilePath();
    {
        // The block fixes the order of the ending: the desktop child is terminated and awaited,
        // then the page goes, then the service both rely on, all before the last log line and
        // before the loop is released.
        widgetd::HostService service(std::move(options), log, loop);
        std::unique_ptr<widgetd::http::PageServer> page;
        bool pageFailed = false;
        DesktopChild desktop(executable, desktopOptions.layer);
        bool desktopFailed = false;
        // Runs later, from inside the main loop, and uses these locals by reference. Quitting the
        // loop carries no status, so each failure leaves a flag that is read after the loop has
        // ended.
        service.whenServing([&] {
            if (http) {
                try {
                    page = startPage(service, log, extension, addressFile);
                } catch (const widgetd::http::PageServerError& error) {
                    page.reset();
                    log.write(error.what());
                    std::cerr << "widgetd: " << error.what() << "\n";
                    pageFailed = true;
                    // Marks the loop to stop once this callback has returned; the code below still
                    // runs, and a desktop started there is ended by its destructor.
                    g_main_loop_quit(loop);
                }
            }
            if (desktopOptions.enabled && !desktop.spawn(log)) {
                desktopFailed = true;
                g_main_loop_quit(loop);
            }
        });
        try {
            service.start();
            g_main_loop_run(loop);
            // SIGTERM and SIGINT end the loop too, with no flag set, and so give 0.
            status = service.failed() || pageFailed || desktopFailed ? 1 : 0;
        } catch (const widgetd::PlacementsError& error) {
            log.error(error.what());
            status = 1;
        }
        // Without a page of its own this host leaves the file alone: it may belong to another host
        // that is serving. An error in removing is ignored, since the file may already be gone.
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
    // With argc 0 there is no program name to skip, and starting at argv + 1 would put the
    // beginning past the end.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Comes before the command is chosen, so `widgetd serve --help` prints the usage and starts no
    // host.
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
    if (command == "desktop" || command == "gallery") {
        // Passes the whole list instead of `rest`, since the front end program takes the command
        // as its first word.
        return runFront(ownPath(argv[0]), arguments);
    }
    if (command == "place" || command == "remove" || command == "list" || command == "click" ||
        command == "reload" || command == "quit") {
        return widgetd::runClientCommand(command, rest);
    }
    std::cerr << "widgetd: comando desconhecido: " << command << "\n" << widgetd::usageText();
    return 2;
}
