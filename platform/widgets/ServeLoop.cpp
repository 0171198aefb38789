#include "platform/widgets/ServeLoop.h"

#include "platform/foundation/CommandError.h"
#include "platform/widgets/ServeProtocol.h"

#include <cstdlib>
#include <string>

namespace widgetkit {
namespace {

bool writeAll(std::FILE* out, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

bool send(std::FILE* out, const std::string& header, std::string_view payload) {
    return writeAll(out, header) && writeAll(out, payload) && std::fflush(out) == 0;
}

// getline's buffer, grown by getline as needed.
struct LineBuffer {
    char* data = nullptr;
    std::size_t capacity = 0;
    LineBuffer() = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer() { std::free(data); }
};

}  // namespace

int serveRequests(const WidgetBundleBody& body, const BundleNames& names, std::FILE* in,
                  std::FILE* out) {
    LineBuffer buffer;
    for (;;) {
        ssize_t length = getline(&buffer.data, &buffer.capacity, in);
        if (length < 0) {
            return 0;
        }
        std::string_view line(buffer.data, static_cast<std::size_t>(length));
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        std::string header;
        std::string_view payload;
        BundleAnswer answer;
        try {
            answer = answerRequest(body, parseServeRequest(line, names));
            header = answerHeader(answer);
            if (answer.picture) {
                payload = answer.picture->bytes;
            }
        } catch (const std::exception& error) {
            header = errorHeader(foundation::asCommandError(error).what());
        }
        if (!send(out, header, payload)) {
            return 1;
        }
    }
}

}  // namespace widgetkit
