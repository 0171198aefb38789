// The control library through its C functions, against a fake widget host on a private bus.
#include "TavrinelWidgets.h"
#include "tests/control/FakeWidgetHost.h"
#include "tests/control/PrivateSessionBus.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeWidgetHost;
using Clock = std::chrono::steady_clock;

class PrivateBusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { bus_ = std::make_unique<testsupport::PrivateSessionBus>(); }
    void TearDown() override { bus_.reset(); }

  private:
    std::unique_ptr<testsupport::PrivateSessionBus> bus_;
};
[[maybe_unused]] auto* const privateBus =
    ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment);

// The result of tavrinel_current_widgets as text, released as a host must.
std::optional<std::string> currentWidgets() {
    char* list = tavrinel_current_widgets();
    if (list == nullptr)
        return std::nullopt;
    std::string text = list;
    tavrinel_free(list);
    return text;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(ControlLibrary, ReloadsNameTheKindOrEveryWidget) {
    struct Case {
        const char* kind;
        std::string call;
    };
    const std::vector<Case> cases = {
        {"tavrinel.slot.3", "ReloadTimelines tavrinel.slot.3"},
        {nullptr, "ReloadAllTimelines"},
        // Not UTF-8: the stray bytes arrive as replacement characters, not as nothing.
        {"tavrinel.slot.\xff\xfe"
         "9",
         "ReloadTimelines tavrinel.slot.\uFFFD\uFFFD9"},
        {"", "ReloadTimelines "},
    };
    FakeWidgetHost host({});
    std::vector<std::string> expected;
    for (const auto& each : cases) {
        tavrinel_reload_widgets(each.kind);
        expected.push_back(each.call);
    }
    ASSERT_TRUE(host.waitForCalls(expected.size(), 20s));
    EXPECT_EQ(host.calls(), expected) << "in the order asked";
}

TEST(ControlLibrary, RefreshInvalidatesRecommendationsOnlyWhenTheHostOffersIt) {
    struct Case {
        std::uint32_t version;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {1, {"ReloadAllTimelines"}},
        {2, {"InvalidateConfigurationRecommendations", "ReloadAllTimelines"}},
        {3, {"InvalidateConfigurationRecommendations", "ReloadAllTimelines"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE("Version " + std::to_string(each.version));
        FakeWidgetHost host({.version = each.version});
        tavrinel_refresh_gallery();
        // Both go out on one connection, in order: once the reload is in, an invalidation
        // would have come before it.
        ASSERT_TRUE(host.waitForCalls(each.calls.size(), 20s));
        EXPECT_EQ(host.calls(), each.calls);
    }
}

TEST(ControlLibrary, CurrentWidgetsListsKindsInTheHostsOrderWithRepeats) {
    struct Case {
        std::vector<std::string> placed;
        std::string list;
    };
    const std::vector<Case> cases = {
        {{}, ""},
        {{"tavrinel.slot.2"}, "tavrinel.slot.2"},
        {{"tavrinel.slot.1", "tavrinel.slot.4", "tavrinel.slot.1"},
         "tavrinel.slot.1,tavrinel.slot.4,tavrinel.slot.1"},
        {{"tavrinel.slot.8", "tavrinel.slot.3"}, "tavrinel.slot.8,tavrinel.slot.3"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.list);
        FakeWidgetHost host({.placedKinds = each.placed});
        EXPECT_EQ(currentWidgets(), each.list);
    }
}

TEST(ControlLibrary, CurrentWidgetsIsNullWhenTheHostFailsOrIsAbsent) {
    for (auto answer : {FakeWidgetHost::Answer::WithError, FakeWidgetHost::Answer::WithoutKind}) {
        FakeWidgetHost host({.placedKinds = {"tavrinel.slot.1"}, .answer = answer});
        EXPECT_EQ(currentWidgets(), std::nullopt);
    }
    // No host on the bus: the bus says so at once, and nothing waits out the three seconds
    // (the bound is that wait, not how quick the answer is: a busy machine may be slow).
    const auto start = Clock::now();
    EXPECT_EQ(currentWidgets(), std::nullopt);
    EXPECT_LT(secondsSince(start), 2.9);
}

TEST(ControlLibrary, CurrentWidgetsGivesUpOnAHungHostAfterThreeSeconds) {
    FakeWidgetHost host(
        {.placedKinds = {"tavrinel.slot.1"}, .answer = FakeWidgetHost::Answer::Never});
    const auto start = Clock::now();
    EXPECT_EQ(currentWidgets(), std::nullopt);
    const double waited = secondsSince(start);
    EXPECT_GE(waited, 2.9);
    // The caller stops listening at three seconds, long before the call itself ends (10 s).
    EXPECT_LT(waited, 9.0);
}

TEST(ControlLibrary, AnAnswerAfterTheTimeoutIsHarmless) {
    FakeWidgetHost host({.placedKinds = {"tavrinel.slot.5", "tavrinel.slot.6"},
                         .answer = FakeWidgetHost::Answer::Late,
                         .lateBy = 3500ms});
    EXPECT_EQ(currentWidgets(), std::nullopt);
    // The answer reaches a completion whose caller has gone: it must only fill the box that
    // the completion still holds (the sanitizer build catches a write into freed memory).
    ASSERT_TRUE(host.waitForAnswers(1, 20s));
    std::this_thread::sleep_for(300ms);
    tavrinel_reload_widgets(nullptr);
    ASSERT_TRUE(host.waitForCalls(2, 20s)) << "the client still works afterwards";
}

TEST(ControlLibrary, ManyThreadsAtOnce) {
    FakeWidgetHost host({.placedKinds = {"tavrinel.slot.1", "tavrinel.slot.1"}});
    constexpr int kThreads = 8;
    std::vector<std::optional<std::string>> lists(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([i, &lists] {
            const std::string kind = "tavrinel.slot." + std::to_string(i + 1);
            tavrinel_reload_widgets(kind.c_str());
            lists[i] = currentWidgets();
            tavrinel_refresh_gallery();
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& list : lists)
        EXPECT_EQ(list, "tavrinel.slot.1,tavrinel.slot.1");

    // Per thread: one reload, one question, one invalidation and one reload of all.
    ASSERT_TRUE(host.waitForCalls(4 * kThreads, 20s));
    auto calls = host.calls();
    std::sort(calls.begin(), calls.end());
    std::vector<std::string> expected;
    for (int i = 0; i < kThreads; ++i) {
        expected.push_back("GetCurrentConfigurations");
        expected.push_back("InvalidateConfigurationRecommendations");
        expected.push_back("ReloadAllTimelines");
        expected.push_back("ReloadTimelines tavrinel.slot." + std::to_string(i + 1));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(calls, expected);
}

// A host application with a GLib main loop of its own: the answer must not need that loop.
TEST(ControlLibrary, CallersThatRunTheDefaultMainContext) {
    FakeWidgetHost host({.placedKinds = {"tavrinel.slot.7"}});

    // From inside a dispatch of the default main context, on the thread that runs it.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    struct Call {
        GMainLoop* loop;
        std::optional<std::string> list;
    } call{loop, std::nullopt};
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* self = static_cast<Call*>(data);
            self->list = currentWidgets();
            g_main_loop_quit(self->loop);
            return G_SOURCE_REMOVE;
        },
        &call);
    g_main_loop_run(loop);
    EXPECT_EQ(call.list, "tavrinel.slot.7");

    // While another thread keeps the default main context busy.
    std::thread runner([loop] { g_main_loop_run(loop); });
    while (!g_main_loop_is_running(loop))
        std::this_thread::yield();
    EXPECT_EQ(currentWidgets(), "tavrinel.slot.7");
    g_main_loop_quit(loop);
    runner.join();
    g_main_loop_unref(loop);
}

// The library's own thread must not take the host's signals: a Python host handles them on its
// main thread, and one delivered elsewhere leaves a waiting main thread asleep.
TEST(ControlLibrary, ItsThreadLeavesSignalsToTheHost) {
    tavrinel_reload_widgets(nullptr);  // the client's thread exists from the first call on
    std::optional<std::uint64_t> blocked;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "WidgetCenter")
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigBlk:", 0) == 0)
                blocked = std::stoull(line.substr(7), nullptr, 16);
        }
    }
    ASSERT_TRUE(blocked.has_value()) << "no thread named WidgetCenter";
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1}) {
        EXPECT_TRUE(*blocked & (1ull << (signal - 1))) << "signal " << signal;
    }
}

}  // namespace
