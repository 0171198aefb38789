#include "platform/widgets/ServeLoop.h"

#include "platform/foundation/CommandError.h"
#include "platform/widgets/ServeProtocol.h"

#include <malloc.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

namespace widgetkit {
namespace {

bool writeAll(std::FILE* out, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// The header and the picture leave in one write where they can: through stdio they left in
// three, and the host, waiting for the whole answer, could wake for each.
bool send(std::FILE* out, const std::string& header, std::string_view payload) {
    const int descriptor = fileno(out);
    if (descriptor < 0 || std::fflush(out) != 0) {
        return writeAll(out, header) && writeAll(out, payload) && std::fflush(out) == 0;
    }
    const std::size_t total = header.size() + payload.size();
    for (std::size_t done = 0; done < total;) {
        std::array<iovec, 2> parts{};
        int count = 0;
        if (done < header.size()) {
            parts[count++] = {const_cast<char*>(header.data()) + done, header.size() - done};
        }
        const std::size_t ofPayload = done > header.size() ? done - header.size() : 0;
        parts[count++] = {const_cast<char*>(payload.data()) + ofPayload,
                          payload.size() - ofPayload};
        const ssize_t written = ::writev(descriptor, parts.data(), count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

enum class LineRead { line, tooLong, end };

// How much of a refused line its error quotes; the excerpt then cuts it shorter still.
constexpr std::size_t kKeptOfLongLine = 64;

// Reads one line into `line`, without its newline. A line longer than `limit` is read to its end
// but only its first bytes are kept, for the error; reading is linear and the memory held never
// passes the limit, whatever comes.
LineRead readLine(std::FILE* in, std::string& line, std::size_t limit) {
    line.clear();
    bool tooLong = false;
    bool any = false;
    flockfile(in);
    for (int c; (c = getc_unlocked(in)) != EOF;) {
        any = true;
        if (c == '\n') {
            break;
        }
        if (tooLong) {
            continue;
        }
        if (line.size() == limit) {
            tooLong = true;
            line.resize(std::min(line.size(), kKeptOfLongLine));
            continue;
        }
        if (line.size() == line.capacity()) {
            // Grown by hand, so that the buffer never passes the limit: left to itself it
            // doubles past it, nearly twice the limit at the end.
            line.reserve(std::min(limit, std::max<std::size_t>(2 * line.capacity(), 4096)));
        }
        line.push_back(static_cast<char>(c));
    }
    funlockfile(in);
    if (tooLong) {
        return LineRead::tooLong;
    }
    return any ? LineRead::line : LineRead::end;
}

// The longest error message an answer carries: any value a message quotes is already cut short,
// this keeps a message that forgot to from carrying a request back.
constexpr std::size_t kMaxErrorBytes = 1024;

}  // namespace

// glibc serves blocks as large as a picture's buffers (a bitmap of a few megabytes, its PNG)
// with mmap, so each render paid for the kernel's zeroed pages afresh, more than half its time
// on a virtual machine. A process that serves requests lives only as long as its host keeps it
// busy, so the memory kept is the largest request's, for that long.
void keepLargeBlocksBetweenRequests() {
    constexpr int largestKept = 16 << 20;
    mallopt(M_MMAP_THRESHOLD, largestKept);
    mallopt(M_TRIM_THRESHOLD, 2 * largestKept);
}

int serveRequests(const WidgetBundleBody& body, const BundleNames& names, std::FILE* in,
                  std::FILE* out, std::size_t maxLineBytes) {
    keepLargeBlocksBetweenRequests();
    std::string line;
    for (;;) {
        if (line.capacity() > (1u << 20)) {
            // Give back what one large request needed before waiting for the next.
            std::string().swap(line);
        }
        const LineRead read = readLine(in, line, maxLineBytes);
        if (read == LineRead::end) {
            return 0;
        }
        if (read == LineRead::line && line.empty()) {
            continue;
        }
        std::string header;
        std::string_view payload;
        BundleAnswer answer;
        try {
            if (read == LineRead::tooLong) {
                throw foundation::CommandError::usage("pedido longo demais (mais de " +
                                                      std::to_string(maxLineBytes) +
                                                      " bytes): " + foundation::excerpt(line));
            }
            answer = answerRequest(body, parseServeRequest(line, names));
            header = answerHeader(answer);
            if (answer.picture) {
                payload = answer.picture->bytes;
            }
        } catch (const std::exception& error) {
            header = errorHeader(
                foundation::excerpt(foundation::asCommandError(error).what(), kMaxErrorBytes));
        }
        if (!send(out, header, payload)) {
            return 1;
        }
    }
}

}  // namespace widgetkit
