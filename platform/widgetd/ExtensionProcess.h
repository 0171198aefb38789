#pragma once

#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace widgetd {

// A request the extension did not answer: it timed out, died, or said something unreadable.
struct ExtensionFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An answer of the extension: its header ({"ok": ..., ...}) and the bytes that followed it.
struct ExtensionAnswer {
    nlohmann::json header;
    std::string bytes;
};

// The most an answer to `request` may hold: a larger one is a faulty extension, not a picture.
struct AnswerLimits {
    std::size_t headerLine;  // the header line, its newline excluded
    std::size_t bytes;       // the bytes after it
};

// What the host's own requests can produce. A render's bytes are a PNG of the largest family at
// the scale asked for, stored without compression; its header holds the link map, whose titles
// come from the entry sent. Timelines and configurations carry texts of the shared folder's
// files, which the extension reads up to 16 MiB each. Nothing else is followed by bytes.
AnswerLimits answerLimits(const nlohmann::json& request, std::size_t requestSize);

// The extension program running in `serve` mode, started on the first request and kept for the
// next ones. One request at a time, from one thread at a time.
class ExtensionProcess {
  public:
    ExtensionProcess(std::string program, std::chrono::milliseconds timeLimit);
    ~ExtensionProcess();
    ExtensionProcess(const ExtensionProcess&) = delete;
    ExtensionProcess& operator=(const ExtensionProcess&) = delete;

    // Sends `request` and waits for its answer, starting the program when it is not running.
    // When the answer does not come within the time limit, the program is killed by its pid;
    // when it dies, garbles the answer or makes it larger than `answerLimits` allows, it is
    // reaped. All throw ExtensionFailure, and the next request starts a fresh program.
    ExtensionAnswer request(const nlohmann::json& request);

    // Closes the program's input, so that it ends by itself; kills it if it does not.
    void stop();

    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // How many programs were started so far.
    int starts() const { return starts_; }

  private:
    void start();
    void kill();
    void writeAll(std::string_view bytes, std::chrono::steady_clock::time_point deadline);
    // Reads until `wanted` bytes are buffered; false at end of output.
    bool fill(std::size_t wanted, std::chrono::steady_clock::time_point deadline);
    // Reaps the program after it closed a pipe, and says how it ended.
    std::string howItEnded(std::chrono::steady_clock::time_point deadline);
    // The next line, newline excluded; ExtensionFailure once `limit` bytes pass without one.
    std::string readLine(std::size_t limit, std::chrono::steady_clock::time_point deadline);

    std::string program_;
    std::chrono::milliseconds timeLimit_;
    pid_t pid_ = -1;
    int input_ = -1;   // the program's standard input
    int output_ = -1;  // its standard output
    std::string buffer_;
    int starts_ = 0;
};

}  // namespace widgetd
