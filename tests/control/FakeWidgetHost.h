#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A stand-in for the widget host on the session bus: the real interface (read from its
// introspection XML), placed widgets and behaviour chosen by the test, and a record of the
// calls it received. Runs on a thread and main context of its own.
class FakeWidgetHost {
  public:
    // How GetCurrentConfigurations is answered.
    enum class Answer { Normally, Never, Late, WithError, WithoutKind };

    struct Settings {
        std::uint32_t version = 2;
        std::vector<std::string> placedKinds;  // in placement order
        Answer answer = Answer::Normally;
        std::chrono::milliseconds lateBy{3500};
        // Told of every call as it comes, on the host's thread.
        std::function<void(const std::string&)> onCall;
    };

    // Returns once the host owns its bus name.
    explicit FakeWidgetHost(Settings settings);
    ~FakeWidgetHost();
    FakeWidgetHost(const FakeWidgetHost&) = delete;
    FakeWidgetHost& operator=(const FakeWidgetHost&) = delete;

    // Every call received, as its method name followed by its text arguments:
    // "ReloadTimelines tavrinel.slot.3".
    std::vector<std::string> calls() const;
    // Waits until `count` calls have come; false when they did not within `timeout`.
    bool waitForCalls(std::size_t count, std::chrono::milliseconds timeout) const;
    // Waits until `count` answers to GetCurrentConfigurations have been sent.
    bool waitForAnswers(std::size_t count, std::chrono::milliseconds timeout) const;

  private:
    void run();
    void handle(const char* method, GVariant* parameters, GDBusMethodInvocation* invocation);
    void answer(GDBusMethodInvocation* invocation);
    void record(std::string call);

    Settings settings_;
    GMainContext* context_;
    GMainLoop* loop_;
    GDBusConnection* connection_ = nullptr;
    std::vector<GDBusMethodInvocation*> unanswered_;  // held by Answer::Never
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool ready_ = false;
    std::string failure_;
    std::vector<std::string> calls_;
    std::size_t answers_ = 0;
};

}  // namespace testsupport
