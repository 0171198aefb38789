// The widget host's road from a reload request to a fresh picture on disk, beside the
// in-process render of the same medium card:
//   InProcessRender   the extension's own work for one picture, in this process: the bundle's
//                     body, the entry decoded, layout, raster and PNG encoding;
//   Reload/Warm       ReloadTimelines to PictureChanged, the extension process alive between
//                     reloads (timeline request, render request, files written, signal);
//   Reload/Cold       the same with a host that lets its extension end after every round, so
//                     each reload starts a new extension process;
//   Reload/EachOfEight  eight placed widgets (one per slot, so with and without pictures)
//                     reloaded one at a time, each waited for;
//   Burst/Eight       the same eight in one ReloadAllTimelines, to the eighth PictureChanged;
//   Burst/EightOfOneCard  eight widgets of Reload/Warm's card (slot 1, medium) reloaded together.
// Each host runs on its own private bus, with the examples as the group container and the
// coalescing window at 0 (what is measured is the work, not the wait for more reloads).
// Ratios of one run are printed at the end.
#include "platform/widgets/BundleMain.h"
#include "platform/widgets/ServeProtocol.h"
#include "tavrinel/BuildIdentity.h"
#include "timeline/TavrinelWidgetBundle.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* name = "app.tavrinel.WidgetHost1";
constexpr const char* path = "/app/tavrinel/WidgetHost1";

std::map<std::string, double> secondsPerIteration;

// Throw-away XDG folders, with the examples as the group container.
class BenchHome {
  public:
    BenchHome() : home_(fs::temp_directory_path() / ("widgetd-bench-" + std::to_string(getpid()))) {
        fs::create_directories(home_ / "data" / "group-containers");
        fs::create_symlink(TAVRINEL_EXAMPLES, home_ / "data" / "group-containers" /
                                                  tavrinel::build::appGroupIdentifier);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    }
    ~BenchHome() {
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    // The user folders of one host.
    std::vector<std::string> environment(const std::string& user, const std::string& bus) const {
        fs::path folder = home_ / user;
        return {"XDG_CONFIG_HOME=" + (folder / "config").string(),
                "XDG_CACHE_HOME=" + (folder / "cache").string(),
                "XDG_STATE_HOME=" + (folder / "state").string(), "DBUS_SESSION_BUS_ADDRESS=" + bus};
    }

  private:
    fs::path home_;
};

// A private bus and one widgetd on it, with a connection that counts its PictureChanged signals.
class BenchHost {
  public:
    BenchHost(const BenchHome& home, const std::string& user, std::vector<std::string> options) {
        startBus();
        std::vector<std::string> argv{TAVRINEL_WIDGETD,   "serve",      "--extension",
                                      TAVRINEL_EXTENSION, "--coalesce", "0"};
        argv.insert(argv.end(), options.begin(), options.end());
        host_ = spawn(argv, home.environment(user, address_));
        connection_ = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!connection_) {
            throw std::runtime_error("no connection to the private bus");
        }
        g_dbus_connection_signal_subscribe(connection_, nullptr, name, "PictureChanged", path,
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &onPicture, this,
                                           nullptr);
        for (int attempt = 0; !call("GetCurrentConfigurations", nullptr, false); ++attempt) {
            if (attempt > 500) {
                throw std::runtime_error("widgetd did not come up");
            }
            g_usleep(10000);
        }
    }
    ~BenchHost() {
        g_object_unref(connection_);
        for (pid_t pid : {host_, bus_}) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    GVariant* call(const char* method, GVariant* parameters, bool required = true) {
        GError* error = nullptr;
        GVariant* reply =
            g_dbus_connection_call_sync(connection_, name, path, name, method, parameters, nullptr,
                                        G_DBUS_CALL_FLAGS_NO_AUTO_START, 30000, nullptr, &error);
        if (!reply && required) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error(std::string(method) + ": " + message);
        }
        g_clear_error(&error);
        return reply;
    }

    // Calls `method` and waits for `pictures` new pictures.
    void reloadAndWait(const char* method, GVariant* parameters, int pictures) {
        int target = pictures_ + pictures;
        g_variant_unref(call(method, parameters));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pictures_ < target) {
            g_main_context_iteration(nullptr, FALSE);
            if (pictures_ < target) {
                g_usleep(100);
            }
            if (std::chrono::steady_clock::now() > deadline) {
                throw std::runtime_error("no new picture within 30 s");
            }
        }
    }

    void place(const std::string& kind) {
        reloadAndWait("Place", g_variant_new("(ss)", kind.c_str(), "medium"), 1);
    }

  private:
    static void onPicture(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant*, gpointer self) {
        ++static_cast<BenchHost*>(self)->pictures_;
    }

    static pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int* output = nullptr) {
        std::vector<char*> args;
        for (const auto& word : argv) {
            args.push_back(const_cast<char*>(word.c_str()));
        }
        args.push_back(nullptr);
        gchar** environment = g_get_environ();
        for (const auto& entry : env) {
            auto equals = entry.find('=');
            environment = g_environ_setenv(environment, entry.substr(0, equals).c_str(),
                                           entry.substr(equals + 1).c_str(), TRUE);
        }
        GPid pid = 0;
        GError* error = nullptr;
        gboolean spawned = g_spawn_async_with_pipes(
            nullptr, args.data(), environment,
            GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL |
                        (output ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL)),
            nullptr, nullptr, &pid, nullptr, output, nullptr, &error);
        g_strfreev(environment);
        if (!spawned) {
            std::string message = error->message;
            g_error_free(error);
            throw std::runtime_error("cannot start " + argv[0] + ": " + message);
        }
        return pid;
    }

    void startBus() {
        int output = -1;
        bus_ = spawn({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, {},
                     &output);
        std::string line;
        char c = 0;
        while (read(output, &c, 1) == 1 && c != '\n') {
            line += c;
        }
        close(output);
        address_ = line;
    }

    pid_t bus_ = -1;
    pid_t host_ = -1;
    std::string address_;
    GDBusConnection* connection_ = nullptr;
    int pictures_ = 0;
};

BenchHome* home;
BenchHost* warm;
BenchHost* cold;
BenchHost* sameCard;

void record(benchmark::State& state, const std::string& label,
            std::chrono::steady_clock::duration total) {
    secondsPerIteration[label] =
        std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
}

void InProcessRender(benchmark::State& state) {
    auto body = [] { return tavrinel::TavrinelWidgetBundle{}.body(); };
    const auto names = tavrinel::TavrinelWidgetBundle::names();
    auto timeline = widgetkit::answerRequest(
        body,
        widgetkit::parseServeRequest(
            R"({"command": "timeline", "kind": "tavrinel.slot.1", "family": "medium"})", names));
    nlohmann::ordered_json request{{"command", "render"},
                                   {"kind", "tavrinel.slot.1"},
                                   {"family", "medium"},
                                   {"scale", 2},
                                   {"entry", timeline.json["entries"][0]}};
    auto parsed = widgetkit::parseServeRequest(request.dump(), names);
    benchmark::DoNotOptimize(widgetkit::answerRequest(body, parsed));  // fonts loaded
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(widgetkit::answerRequest(body, parsed));
    }
    record(state, "in-process", std::chrono::steady_clock::now() - start);
}

void Reload(benchmark::State& state, BenchHost** host, const char* label) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        (*host)->reloadAndWait("ReloadTimelines", g_variant_new("(s)", "tavrinel.slot.1"), 1);
    }
    record(state, label, std::chrono::steady_clock::now() - start);
}

// The eight slots' widgets reloaded one at a time, each waited for: the sum of eight "ones".
void EachOfEight(benchmark::State& state) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int slot = 1; slot <= 8; ++slot) {
            std::string kind = "tavrinel.slot." + std::to_string(slot);
            warm->reloadAndWait("ReloadTimelines", g_variant_new("(s)", kind.c_str()), 1);
        }
    }
    record(state, "each of eight", std::chrono::steady_clock::now() - start);
}

// Eight widgets of the one card Reload/Warm draws, reloaded together.
void EightOfOneCard(benchmark::State& state) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        sameCard->reloadAndWait("ReloadAllTimelines", nullptr, 8);
    }
    record(state, "eight of one card", std::chrono::steady_clock::now() - start);
}

// The same eight reloads in a row, as a host application reloading its slots sends them.
void BurstOfEight(benchmark::State& state) {
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        warm->reloadAndWait("ReloadAllTimelines", nullptr, 8);
    }
    record(state, "burst of eight", std::chrono::steady_clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    BenchHome benchHome;
    home = &benchHome;
    // The warm host holds one widget of each slot; its reload of slot 1 redraws one of them.
    BenchHost warmHost(benchHome, "warm", {"--idle-exit", "600"});
    for (int slot = 1; slot <= 8; ++slot) {
        warmHost.place("tavrinel.slot." + std::to_string(slot));
    }
    BenchHost coldHost(benchHome, "cold", {"--idle-exit", "0"});
    coldHost.place("tavrinel.slot.1");
    BenchHost sameCardHost(benchHome, "same-card", {"--idle-exit", "600"});
    for (int widget = 0; widget < 8; ++widget) {
        sameCardHost.place("tavrinel.slot.1");
    }
    warm = &warmHost;
    cold = &coldHost;
    sameCard = &sameCardHost;

    benchmark::RegisterBenchmark("InProcessRender", InProcessRender)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Reload/Warm", Reload, &warm, "warm")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Reload/Cold", Reload, &cold, "cold")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Reload/EachOfEight", EachOfEight)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Burst/Eight", BurstOfEight)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Burst/EightOfOneCard", EightOfOneCard)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto figure = [](const char* label) {
        auto found = secondsPerIteration.find(label);
        return found == secondsPerIteration.end() ? 0.0 : found->second;
    };
    if (figure("in-process") > 0 && figure("warm") > 0 && figure("cold") > 0) {
        std::printf("warm / in-process   %.2f   (goal: at most 2)\n",
                    figure("warm") / figure("in-process"));
        std::printf("warm / cold         %.2f   (goal: at most 0.25)\n",
                    figure("warm") / figure("cold"));
    }
    if (figure("burst of eight") > 0 && figure("each of eight") > 0) {
        std::printf(
            "eight / one         %.2f   (goal: under 8; one = the mean single reload "
            "of the same eight widgets)\n",
            figure("burst of eight") / (figure("each of eight") / 8));
    }
    if (figure("eight of one card") > 0 && figure("warm") > 0) {
        std::printf("eight of one card / one   %.2f   (goal: under 8)\n",
                    figure("eight of one card") / figure("warm"));
    }
    return 0;
}
