#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace widgetd {

// The one thread that carries out the host's rounds, kept between them. A thread started for
// each round paid for its start and for its stack's pages again every time (glibc hands a
// finished thread's stack back to the kernel): a quarter of a millisecond a round on a virtual
// machine, a twentieth of a warm reload.
class RoundThread {
  public:
    RoundThread() = default;
    ~RoundThread() { stop(); }
    RoundThread(const RoundThread&) = delete;
    RoundThread& operator=(const RoundThread&) = delete;

    // Runs `task` on the thread, started on first use; one task at a time: the caller starts the
    // next only once the last one told it that it ended. When no thread can be had (the
    // system's limit reached), `task` runs here, at once.
    void run(std::function<void()> task);
    // Waits for the task under way (and one given but not begun), then ends the thread.
    void stop();

  private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::function<void()>> task_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace widgetd
