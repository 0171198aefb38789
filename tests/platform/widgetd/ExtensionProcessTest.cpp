#include "platform/widgetd/ExtensionProcess.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace widgetd {
namespace {

// An extension whose answers the file "mode" beside it chooses, read for each request: "ok";
// "announce N" (a render's header announcing N bytes, then as many of them as it has, up to
// 1 MiB, then silence); "line N" (a header line of exactly N bytes); "endless N" (N bytes
// without a newline, then silence).
constexpr char fakeExtension[] = R"(#!/usr/bin/python3
import os, sys, time
out = sys.stdout.buffer
for line in sys.stdin.buffer:
    with open(os.path.join(os.path.dirname(sys.argv[0]), "mode")) as file:
        mode, n = (file.read().split() + ["0"])[:2]
    n = int(n)
    if mode == "ok":
        out.write(b'{"ok": true, "result": 1}\n')
    elif mode == "announce":
        out.write(b'{"ok": true, "links": {}, "bytes": %d}\n' % n)
        out.write(b"\0" * min(n, 1 << 20))
    elif mode == "line":
        head, tail = b'{"ok": true, "pad": "', b'"}'
        out.write(head + b"x" * (n - len(head) - len(tail)) + tail + b"\n")
    elif mode == "endless":
        out.write(b"x" * n)
    out.flush()
    if mode == "endless" or (mode == "announce" and n > 1 << 20):
        time.sleep(120)
)";

class ExtensionAnswers : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(program_) << fakeExtension;
        chmod(program_.c_str(), 0700);
    }

    void behave(const char* mode, std::size_t n = 0) const {
        std::ofstream(folder_ / "mode") << mode << " " << n << "\n";
    }

    testsupport::TemporaryFolder temporary_{"extension-answers"};
    const std::filesystem::path& folder_ = temporary_.path();
    const std::filesystem::path program_ = folder_ / "extension";
};

const nlohmann::json render = {{"command", "render"},
                               {"kind", "k"},
                               {"family", "small"},
                               {"scale", 1},
                               {"entry", {{"title", "Lista"}}}};
const nlohmann::json timeline = {{"command", "timeline"}, {"kind", "k"}, {"family", "small"}};

AnswerLimits limitsOf(const nlohmann::json& request) {
    return answerLimits(request, request.dump().size() + 1);
}

// Each answer larger than its request can produce is refused as soon as that is known, well
// before the (long) time limit, which a missing bound would run into instead; the program is
// stopped, and the next request is answered by a fresh one. The bounds themselves pass.
TEST_F(ExtensionAnswers, BeyondWhatTheRequestCanProduceIsRefused) {
    const AnswerLimits renderLimits = limitsOf(render);
    struct Case {
        const char* what;
        nlohmann::json request;
        const char* mode;
        std::size_t n;
        const char* refusal;  // null: answered
    };
    const Case cases[] = {
        {"2^62 bytes announced", render, "announce", std::size_t{1} << 62, "anunciou"},
        {"the largest picture", render, "announce", renderLimits.bytes, nullptr},
        {"one byte past it", render, "announce", renderLimits.bytes + 1, "anunciou"},
        {"bytes after a timeline", timeline, "announce", 1, "anunciou"},
        {"the longest header line", render, "line", renderLimits.headerLine, nullptr},
        {"one byte longer", render, "line", renderLimits.headerLine + 1, "linha de cabeçalho"},
        {"a line that never ends", render, "endless", 4 * renderLimits.headerLine,
         "linha de cabeçalho"},
    };
    ExtensionProcess extension(program_.string(), std::chrono::seconds(20));
    behave("ok");
    ASSERT_EQ(extension.request(timeline).header["result"], 1);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        behave(test.mode, test.n);
        const int starts = extension.starts();
        if (!test.refusal) {
            try {
                auto answer = extension.request(test.request);
                EXPECT_EQ(answer.header["ok"], true);
                if (std::string(test.mode) == "announce") {
                    EXPECT_EQ(answer.bytes.size(), test.n);
                }
                EXPECT_TRUE(extension.running());
            } catch (const ExtensionFailure& failure) {
                ADD_FAILURE() << failure.what();
            }
        } else {
            try {
                extension.request(test.request);
                ADD_FAILURE() << "answered";
            } catch (const ExtensionFailure& failure) {
                EXPECT_NE(std::string(failure.what()).find(test.refusal), std::string::npos)
                    << failure.what();
            }
            EXPECT_FALSE(extension.running());
        }
        behave("ok");
        EXPECT_EQ(extension.request(timeline).header["result"], 1);
        EXPECT_EQ(extension.starts(), starts + (test.refusal ? 1 : 0));
    }
}

TEST(AnswerLimits, FollowTheRequest) {
    // A render's picture grows with the square of its scale; its header with the entry sent.
    const auto at = [](int scale, std::string title) {
        nlohmann::json request = render;
        request["scale"] = scale;
        request["entry"]["title"] = std::move(title);
        return limitsOf(request);
    };
    EXPECT_GT(at(3, "").bytes, 4 * at(1, "").bytes);
    EXPECT_GE(at(3, "").bytes, std::size_t{364 * 3 * 382 * 3 * 4});
    EXPECT_LT(at(3, "").bytes, std::size_t{6} << 20);
    EXPECT_EQ(at(9, "").bytes, at(3, "").bytes);
    EXPECT_GE(at(1, std::string(100000, 'a')).headerLine, at(1, "").headerLine + 100000);
    EXPECT_LT(at(1, "").headerLine, std::size_t{128} << 10);
    EXPECT_EQ(limitsOf(timeline).bytes, 0u);
    EXPECT_EQ(limitsOf({{"command", "configurations"}}).bytes, 0u);
}

}  // namespace
}  // namespace widgetd
