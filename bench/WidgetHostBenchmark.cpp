// The widget host's road from a reload request to a fresh picture on disk, beside the
// in-process render of the same medium card:
//   InProcessRender   the extension's own work for one picture, in this process: the bundle's
//                     body, the entry decoded, layout, raster and PNG encoding;
//   InProcessRender/AfterPause  the same, each render after 2 ms asleep, as the extension's
//                     always is (told beside the ratios, not a goal of its own);
//   Reload/Warm       ReloadTimelines to PictureChanged, the extension process alive between
//                     reloads (timeline request, render request, files written, signal); the
//                     card's title changes before each reload, as a host application's would;
//   Reload/Unchanged  the same reload with nothing changed, to the end of the host's round: no
//                     picture is encoded or written, and no signal comes;
//   Reload/Cold       Reload/Warm with a host that lets its extension end after every round, so
//                     each reload starts a new extension process;
//   Reload/EachOfEight  eight placed widgets (one per slot, so with and without pictures)
//                     reloaded one at a time, each to the end of its round;
//   Burst/Eight       the same eight in one ReloadAllTimelines, to the end of the round;
//   Burst/EightOfOneCard  eight widgets of Reload/Warm's card (slot 1, medium) reloaded
//                     together, to the eighth PictureChanged;
//   Bus/Call          a method call the warm host answers at once (GetCurrentConfigurations):
//                     what the bus alone takes of a reload, which crosses it there and back too.
// Before each reload of EachOfEight and Burst/Eight every content with a title gets a new one
// (two slots have none: they draw what they drew). Each host runs on its own private bus, with
// a copy of the examples as the group container and the coalescing window at 0 (what is
// measured is the work, not the wait for more reloads). The hosts run as they do outside
// debugging, but for the one of Unchanged, EachOfEight and Burst/Eight, which must tell the end
// of each round: it writes a log line for it, and its copy in the log file (a dozen system calls
// on the host's main thread, a twentieth of a warm reload here). The content files are rewritten
// outside the timed part. Ratios of one run, over all the repetitions of its measures, are printed
// at the end.
#include "platform/widgets/BundleMain.h"
#include "platform/widgets/ServeLoop.h"
#include "platform/widgets/ServeProtocol.h"
#include "tavrinel/BuildIdentity.h"
#include "timeline/TavrinelWidgetBundle.h"

#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* name = "app.tavrinel.WidgetHost1";
constexpr const char* path = "/app/tavrinel/WidgetHost1";

// Time and iterations of each measure, summed over its repetitions: the ratios are of the
// means, so that they cover every repetition, not the last one.
struct Totals {
    double seconds = 0;
    double iterations = 0;
};
std::map<std::string, Totals> totals;

// Throw-away XDG folders, with the examples as the group container.
class BenchHome {
  public:
    BenchHome() : home_(fs::temp_directory_path() / ("widgetd-bench-" + std::to_string(getpid()))) {
        fs::create_directories(home_ / "data" / "group-containers");
        container_ = home_ / "data" / "group-containers" / tavrinel::build::appGroupIdentifier;
        fs::copy(TAVRINEL_EXAMPLES, container_, fs::copy_options::recursive);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    }

    // Gives the plugin's content a new title, as its host application republishing it would;
    // false when the content has no title to change. Not timed.
    bool retitle(const std::string& plugin) {
        fs::path file = container_ / "widgets" / (plugin + ".json");
        std::ifstream in(file);
        if (!in) {
            return false;
        }
        auto content = nlohmann::json::parse(in, nullptr, false);
        if (!content.is_object() || !content.contains("title")) {
            return false;
        }
        if (!originals_.contains(plugin)) {
            originals_[plugin] = content["title"].get<std::string>();
        }
        content["title"] = originals_[plugin] + " " + std::to_string(++generation_);
        std::ofstream(file.string() + ".new") << content.dump();
        fs::rename(file.string() + ".new", file);
        return true;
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
    fs::path container_;
    std::map<std::string, std::string> originals_;
    int generation_ = 0;
};

// The plugins of the examples' slots 1 to 8.
const char* const slotPlugins[] = {"clima",    "notas",  "downloads",    "musica",
                                   "pomodoro", "agenda", "fotos/viagem", "tarefas"};

// What a host's log tells: the end of each round (--verbose, a line and its copy in the log file
// each round), or only what a host tells as it runs outside debugging.
enum class HostLogging { rounds, asDeployed };

// A private bus and one widgetd on it, with a connection that counts its PictureChanged signals.
class BenchHost {
  public:
    BenchHost(const BenchHome& home, const std::string& user, HostLogging logging,
              std::vector<std::string> options) {
        startBus();
        std::vector<std::string> argv{TAVRINEL_WIDGETD,   "serve",      "--extension",
                                      TAVRINEL_EXTENSION, "--coalesce", "0"};
        if (logging == HostLogging::rounds) {
            argv.push_back("--verbose");
        }
        argv.insert(argv.end(), options.begin(), options.end());
        host_ = spawn(argv, home.environment(user, address_), nullptr, &log_);
        g_unix_set_fd_nonblocking(log_, TRUE, nullptr);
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
        close(log_);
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
        waitFor([&] { return pictures_ >= target; }, "no new picture within 30 s");
    }

    // Calls `method` and waits for the end of the host's round (its log line: a host started
    // with HostLogging::rounds), whatever the round drew. The signals are counted as they come.
    void reloadAndWaitRound(const char* method, GVariant* parameters) {
        drainLog();
        int target = rounds_ + 1;
        g_variant_unref(call(method, parameters));
        waitFor([&] { return rounds_ >= target; }, "no round within 30 s");
    }

    int pictures() const { return pictures_; }

    void place(const std::string& kind) {
        reloadAndWait("Place", g_variant_new("(ss)", kind.c_str(), "medium"), 1);
    }

  private:
    // Runs the main context until `done`, woken by the signals and by the host's log (read as
    // it comes: a full pipe would stop the host), never by a clock: what is measured is the
    // host's time, not a polling interval's.
    template <typename Done>
    void waitFor(Done done, const char* failure) {
        bool late = false;
        const guint timer = g_timeout_add_seconds(
            30,
            [](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &late);
        const guint watch = g_unix_fd_add(
            log_, G_IO_IN,
            [](int, GIOCondition, gpointer self) -> gboolean {
                static_cast<BenchHost*>(self)->drainLog();
                return G_SOURCE_CONTINUE;
            },
            this);
        while (!done() && !late) {
            g_main_context_iteration(nullptr, TRUE);
        }
        g_source_remove(watch);
        if (!late) {
            g_source_remove(timer);
        }
        if (!done()) {
            throw std::runtime_error(failure);
        }
    }

    // Counts the round lines widgetd has written to its standard error so far.
    void drainLog() {
        char buffer[4096];
        ssize_t count;
        while ((count = read(log_, buffer, sizeof buffer)) > 0) {
            pending_.append(buffer, static_cast<std::size_t>(count));
            std::size_t end;
            while ((end = pending_.find('\n')) != std::string::npos) {
                if (std::string_view(pending_).substr(0, end).starts_with("widgetd: rodada ")) {
                    ++rounds_;
                }
                pending_.erase(0, end + 1);
            }
        }
    }

    static void onPicture(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant*, gpointer self) {
        ++static_cast<BenchHost*>(self)->pictures_;
    }

    static pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int* output = nullptr, int* errors = nullptr) {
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
            GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | (errors ? 0 : G_SPAWN_STDERR_TO_DEV_NULL) |
                        (output ? 0 : G_SPAWN_STDOUT_TO_DEV_NULL)),
            nullptr, nullptr, &pid, nullptr, output, errors, &error);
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
    int log_ = -1;  // widgetd's standard error
    std::string pending_;
    int rounds_ = 0;
};

BenchHome* home;
BenchHost* warm;
BenchHost* rounds;
BenchHost* cold;
BenchHost* sameCard;

void record(benchmark::State& state, const std::string& label,
            std::chrono::steady_clock::duration total) {
    Totals& sum = totals[label];
    sum.seconds += std::chrono::duration<double>(total).count();
    sum.iterations += static_cast<double>(state.iterations());
}

// The render request of Reload/Warm's card, with the bundle's fonts loaded.
struct InProcessCard {
    InProcessCard() {
        // As the extension's serve loop has it, so that both keep a picture's buffers alike.
        widgetkit::keepLargeBlocksBetweenRequests();
        auto timeline = widgetkit::answerRequest(
            body, widgetkit::parseServeRequest(
                      R"({"command": "timeline", "kind": "tavrinel.slot.1", "family": "medium"})",
                      names));
        nlohmann::ordered_json request{{"command", "render"},
                                       {"kind", "tavrinel.slot.1"},
                                       {"family", "medium"},
                                       {"scale", 2},
                                       {"entry", timeline.json["entries"][0]}};
        parsed = widgetkit::parseServeRequest(request.dump(), names);
        draw();
    }
    void draw() const { benchmark::DoNotOptimize(widgetkit::answerRequest(body, parsed)); }

    widgetkit::WidgetBundleBody body = [] { return tavrinel::TavrinelWidgetBundle{}.body(); };
    widgetkit::BundleNames names = tavrinel::TavrinelWidgetBundle::names();
    widgetkit::BundleRequest parsed;
};

void InProcessRender(benchmark::State& state) {
    const InProcessCard card;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        card.draw();
    }
    record(state, "in-process", std::chrono::steady_clock::now() - start);
}

// The same render after a pause as long as a reload's hand-offs, which the extension always
// has before its render: on a virtual machine a processor woken from idleness runs slower for
// a while, which renders back to back never see.
void InProcessRenderAfterPause(benchmark::State& state) {
    const InProcessCard card;
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        usleep(2000);
        auto start = std::chrono::steady_clock::now();
        card.draw();
        total += std::chrono::steady_clock::now() - start;
    }
    record(state, "in-process after a pause", total);
}

// The time of the timed parts of each iteration, the content rewritten between them.
using Clock = std::chrono::steady_clock;

void Reload(benchmark::State& state, BenchHost** host, const char* label) {
    Clock::duration total{};
    for (auto _ : state) {
        home->retitle("clima");
        auto start = Clock::now();
        (*host)->reloadAndWait("ReloadTimelines", g_variant_new("(s)", "tavrinel.slot.1"), 1);
        total += Clock::now() - start;
    }
    record(state, label, total);
}

// Nothing changed since the last reload: the round draws to compare, and stops there.
void ReloadUnchanged(benchmark::State& state) {
    rounds->reloadAndWaitRound("ReloadTimelines", g_variant_new("(s)", "tavrinel.slot.1"));
    const int pictures = rounds->pictures();
    auto start = Clock::now();
    for (auto _ : state) {
        rounds->reloadAndWaitRound("ReloadTimelines", g_variant_new("(s)", "tavrinel.slot.1"));
    }
    record(state, "unchanged", Clock::now() - start);
    if (rounds->pictures() != pictures) {
        state.SkipWithError("an unchanged reload announced a new picture");
    }
}

// The eight slots' widgets reloaded one at a time, each to the end of its round: the sum of
// eight "ones".
void EachOfEight(benchmark::State& state) {
    Clock::duration total{};
    for (auto _ : state) {
        for (int slot = 1; slot <= 8; ++slot) {
            home->retitle(slotPlugins[slot - 1]);
            std::string kind = "tavrinel.slot." + std::to_string(slot);
            auto start = Clock::now();
            rounds->reloadAndWaitRound("ReloadTimelines", g_variant_new("(s)", kind.c_str()));
            total += Clock::now() - start;
        }
    }
    record(state, "each of eight", total);
}

// Eight widgets of the one card Reload/Warm draws, reloaded together.
void EightOfOneCard(benchmark::State& state) {
    Clock::duration total{};
    for (auto _ : state) {
        home->retitle("clima");
        auto start = Clock::now();
        sameCard->reloadAndWait("ReloadAllTimelines", nullptr, 8);
        total += Clock::now() - start;
    }
    record(state, "eight of one card", total);
}

// The same eight reloads in a row, as a host application reloading its slots sends them.
void BurstOfEight(benchmark::State& state) {
    Clock::duration total{};
    for (auto _ : state) {
        for (const char* plugin : slotPlugins) {
            home->retitle(plugin);
        }
        auto start = Clock::now();
        rounds->reloadAndWaitRound("ReloadAllTimelines", nullptr);
        total += Clock::now() - start;
    }
    record(state, "burst of eight", total);
}

// The bus there and back, the host doing next to nothing between.
void BusCall(benchmark::State& state) {
    Clock::duration total{};
    for (auto _ : state) {
        auto start = Clock::now();
        g_variant_unref(warm->call("GetCurrentConfigurations", nullptr));
        total += Clock::now() - start;
    }
    record(state, "bus call", total);
}

}  // namespace

int run(int argc, char** argv) {
    BenchHome benchHome;
    home = &benchHome;
    // The warm host holds one widget of each slot; its reload of slot 1 redraws one of them. The
    // rounds host holds the same, for the measures that wait for the end of a round.
    BenchHost warmHost(benchHome, "warm", HostLogging::asDeployed, {"--idle-exit", "600"});
    BenchHost roundsHost(benchHome, "rounds", HostLogging::rounds, {"--idle-exit", "600"});
    for (int slot = 1; slot <= 8; ++slot) {
        warmHost.place("tavrinel.slot." + std::to_string(slot));
        roundsHost.place("tavrinel.slot." + std::to_string(slot));
    }
    BenchHost coldHost(benchHome, "cold", HostLogging::asDeployed, {"--idle-exit", "0"});
    coldHost.place("tavrinel.slot.1");
    BenchHost sameCardHost(benchHome, "same-card", HostLogging::asDeployed, {"--idle-exit", "600"});
    for (int widget = 0; widget < 8; ++widget) {
        sameCardHost.place("tavrinel.slot.1");
    }
    warm = &warmHost;
    rounds = &roundsHost;
    cold = &coldHost;
    sameCard = &sameCardHost;

    benchmark::RegisterBenchmark("InProcessRender", InProcessRender)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("InProcessRender/AfterPause", InProcessRenderAfterPause)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Reload/Warm", Reload, &warm, "warm")
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("Reload/Unchanged", ReloadUnchanged)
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
    benchmark::RegisterBenchmark("Bus/Call", BusCall)->Unit(benchmark::kMillisecond)->UseRealTime();
    // The machine's speed changes by phases of a second or more, longer than one measure takes:
    // the measures run three times each, interleaved at random, unless the command line says
    // otherwise (a later flag wins).
    std::vector<char*> arguments{argv[0], const_cast<char*>("--benchmark_repetitions=3"),
                                 const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    auto figure = [](const char* label) {
        auto found = totals.find(label);
        return found == totals.end() ? 0.0 : found->second.seconds / found->second.iterations;
    };
    if (figure("in-process") > 0 && figure("warm") > 0) {
        std::printf("warm / in-process   %.2f   (goal: at most 1.5)\n",
                    figure("warm") / figure("in-process"));
    }
    if (figure("in-process after a pause") > 0 && figure("in-process") > 0) {
        std::printf(
            "in-process after a pause / in-process   %.2f   (a processor woken from "
            "idleness; warm / this: %.2f)\n",
            figure("in-process after a pause") / figure("in-process"),
            figure("warm") / figure("in-process after a pause"));
    }
    if (figure("in-process") > 0 && figure("bus call") > 0) {
        std::printf("bus call / in-process   %.2f   (the bus alone, there and back)\n",
                    figure("bus call") / figure("in-process"));
    }
    if (figure("warm") > 0 && figure("cold") > 0) {
        std::printf("warm / cold         %.2f   (goal: at most 0.25)\n",
                    figure("warm") / figure("cold"));
    }
    if (figure("unchanged") > 0 && figure("warm") > 0) {
        std::printf("unchanged / warm    %.2f   (no encode, no write, no signal)\n",
                    figure("unchanged") / figure("warm"));
    }
    if (figure("burst of eight") > 0 && figure("each of eight") > 0) {
        std::printf(
            "eight / one         %.2f   (goal: at most 6; one = the mean single reload "
            "of the same eight widgets)\n",
            figure("burst of eight") / (figure("each of eight") / 8));
    }
    if (figure("eight of one card") > 0 && figure("warm") > 0) {
        std::printf("eight of one card / one   %.2f   (goal: at most 1.5)\n",
                    figure("eight of one card") / figure("warm"));
    }
    return 0;
}

// A failure unwinds through the hosts, which end their widgetd and bus.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "widget_host_benchmark: %s\n", error.what());
        return 1;
    }
}
