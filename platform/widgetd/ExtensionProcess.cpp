#include "platform/widgetd/ExtensionProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

extern char** environ;

namespace widgetd {
namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until `fd` is ready for `events`; false when the deadline passed first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, millisecondsLeft(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0) {
            return false;
        }
        if (errno != EINTR) {
            throw ExtensionFailure(std::string("poll: ") + std::strerror(errno));
        }
    }
}

// The largest family, in points: a picture of any family at a scale fits in this one's.
constexpr std::size_t largestWidth = 364;
constexpr std::size_t largestHeight = 382;
constexpr std::size_t largestScale = 3;
// The largest JSON file the extension reads from the shared folder.
constexpr std::size_t largestFolderFile = 16 * 1024 * 1024;
// Room for what an answer holds besides the texts it carries: frames, URLs, dates, names.
constexpr std::size_t headerRoom = 64 * 1024;

// An RGBA PNG of width x height stored without compression: a filter byte per row, deflate's
// five bytes per block of 65535, chunk framing every 8 KiB at worst, and the small chunks.
constexpr std::size_t largestPNG(std::size_t width, std::size_t height) {
    const std::size_t raw = height * (1 + 4 * width);
    return raw + (raw / 65535 + 1) * 5 + (raw / 8192 + 1) * 12 + 64 * 1024;
}

std::string describe(int status) {
    if (WIFEXITED(status)) {
        return "terminou com o código " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("terminou pelo sinal ") + strsignal(WTERMSIG(status));
    }
    return "terminou";
}

}  // namespace

AnswerLimits answerLimits(const nlohmann::json& request, std::size_t requestSize) {
    const std::string command = request.value("command", std::string());
    if (command == "render") {
        std::size_t scale = largestScale;
        if (auto found = request.find("scale");
            found != request.end() && found->is_number_integer()) {
            scale = static_cast<std::size_t>(std::clamp<long long>(
                found->get<long long>(), 1, static_cast<long long>(largestScale)));
        }
        // The link map's titles are the entry's own texts, each at most once per link.
        return {headerRoom + 2 * requestSize,
                largestPNG(largestWidth * scale, largestHeight * scale)};
    }
    if (command == "timeline" || command == "configurations") {
        return {headerRoom + 2 * largestFolderFile, 0};
    }
    return {headerRoom + 2 * requestSize, 0};
}

ExtensionProcess::ExtensionProcess(std::string program, std::chrono::milliseconds timeLimit)
    : program_(std::move(program)), timeLimit_(timeLimit) {}

ExtensionProcess::~ExtensionProcess() {
    stop();
}

void ExtensionProcess::start() {
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0) {
        throw ExtensionFailure(std::string("pipe: ") + std::strerror(errno));
    }
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        throw ExtensionFailure(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // The host ignores SIGPIPE; the program gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {program_.data(), const_cast<char*>("serve"), nullptr};
    pid_t pid = -1;
    int error = posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(toChild[0]);
    close(fromChild[1]);
    if (error != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        throw ExtensionFailure("não consegui iniciar " + program_ + ": " + std::strerror(error));
    }
    fcntl(toChild[1], F_SETFL, fcntl(toChild[1], F_GETFL) | O_NONBLOCK);
    fcntl(fromChild[0], F_SETFL, fcntl(fromChild[0], F_GETFL) | O_NONBLOCK);
    pid_ = pid;
    input_ = toChild[1];
    output_ = fromChild[0];
    buffer_.clear();
    ++starts_;
}

void ExtensionProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (input_ >= 0) {
        close(input_);
    }
    if (output_ >= 0) {
        close(output_);
    }
    pid_ = -1;
    input_ = output_ = -1;
    // A faulty answer may have grown it to its limit: give that memory back.
    std::string().swap(buffer_);
}

void ExtensionProcess::stop() {
    if (pid_ <= 0) {
        return;
    }
    close(input_);
    input_ = -1;
    // A program waiting for its next request ends at once when its input ends.
    auto deadline = Clock::now() + std::chrono::milliseconds(500);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR) || Clock::now() >= deadline) {
            if (done == pid_) {
                pid_ = -1;
            }
            break;
        }
        usleep(2000);
    }
    kill();
}

std::string ExtensionProcess::howItEnded(Clock::time_point deadline) {
    // It closed a pipe; it may still be on its way out, or still running without it.
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return describe(status);
        }
        if ((done < 0 && errno != EINTR) || Clock::now() >= deadline) {
            return "fechou a conversa";
        }
        usleep(1000);
    }
}

void ExtensionProcess::writeAll(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        ssize_t written = write(input_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            if (!waitFor(input_, POLLOUT, deadline)) {
                throw ExtensionFailure("não leu o pedido a tempo");
            }
        } else if (written < 0 && errno == EPIPE) {
            throw ExtensionFailure("a extensão " + howItEnded(deadline));
        } else if (written < 0 && errno != EINTR) {
            throw ExtensionFailure(std::string("não aceitou o pedido: ") + std::strerror(errno));
        }
    }
}

bool ExtensionProcess::fill(std::size_t wanted, Clock::time_point deadline) {
    // Read straight into the buffer, which keeps its capacity from one answer to the next.
    constexpr std::size_t chunk = 65536;
    while (buffer_.size() < wanted) {
        const std::size_t had = buffer_.size();
        buffer_.resize(had + std::max(chunk, wanted - had));
        const ssize_t got = read(output_, buffer_.data() + had, buffer_.size() - had);
        const int error = errno;
        buffer_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got == 0) {
            return false;
        }
        if (got > 0 || error == EINTR) {
            continue;
        }
        if (error != EAGAIN) {
            throw ExtensionFailure(std::string("leitura: ") + std::strerror(error));
        }
        if (!waitFor(output_, POLLIN, deadline)) {
            throw ExtensionFailure("não respondeu dentro de " + std::to_string(timeLimit_.count()) +
                                   " ms");
        }
    }
    return true;
}

std::string ExtensionProcess::readLine(std::size_t limit, Clock::time_point deadline) {
    // Each byte is looked at once: a long line costs its length, not its length squared.
    std::size_t searched = 0;
    for (;;) {
        auto end = buffer_.find('\n', searched);
        if (end != std::string::npos && end <= limit) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (buffer_.size() > limit) {
            throw ExtensionFailure("a resposta passou de " + std::to_string(limit) +
                                   " bytes sem terminar a linha de cabeçalho");
        }
        searched = buffer_.size();
        if (!fill(buffer_.size() + 1, deadline)) {
            throw ExtensionFailure("a extensão " + howItEnded(deadline));
        }
    }
}

ExtensionAnswer ExtensionProcess::request(const nlohmann::json& request) {
    if (pid_ <= 0) {
        start();
    }
    auto deadline = Clock::now() + timeLimit_;
    try {
        const std::string line = request.dump() + '\n';
        const AnswerLimits limits = answerLimits(request, line.size());
        writeAll(line, deadline);
        ExtensionAnswer answer;
        answer.header =
            nlohmann::json::parse(readLine(limits.headerLine, deadline), nullptr, false);
        if (!answer.header.is_object() || !answer.header.contains("ok")) {
            throw ExtensionFailure("resposta ilegível");
        }
        if (answer.header.contains("bytes")) {
            const auto& size = answer.header["bytes"];
            if (!size.is_number_unsigned()) {
                throw ExtensionFailure("resposta ilegível");
            }
            auto count = size.get<std::size_t>();
            if (count > limits.bytes) {
                throw ExtensionFailure("a resposta anunciou " + std::to_string(count) +
                                       " bytes; este pedido não passa de " +
                                       std::to_string(limits.bytes));
            }
            if (!fill(count, deadline)) {
                throw ExtensionFailure("a resposta terminou antes da hora");
            }
            answer.bytes = buffer_.substr(0, count);
            buffer_.erase(0, count);
        }
        return answer;
    } catch (const ExtensionFailure&) {
        // Whatever it was doing, its next answer could not be trusted to belong to the next
        // request: start afresh.
        kill();
        throw;
    }
}

}  // namespace widgetd
