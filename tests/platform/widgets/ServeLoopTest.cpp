// The extension's serve loop against hostile request lines: bounded lines, bounded nesting,
// short error messages, and the loop answering the next request after each refusal.
#include "platform/widgets/ServeLoop.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

const widgetkit::BundleNames kNames{.program = "Teste", .exampleKind = "teste.1"};
// With no widgets on offer every kind is unknown, so a request that passes the limits and is
// parsed still ends in the "tipo de widget desconhecido" error. The tests take that error as the
// sign that the line was let through.
const widgetkit::WidgetBundleBody kNoWidgets = [] {
    return std::vector<widgetkit::WidgetConfiguration>{};
};
// Sent after each request under test: a loop that lost its place in the input could not give
// exactly this answer. The result is an empty array because kNoWidgets returns no configurations.
const std::string kNext = R"({"command":"configurations"})";
const Json kNextAnswer = Json::parse(R"({"ok":true,"result":[]})");

// Serves `input` and answers the header lines written (no request here draws a picture).
std::vector<Json> serve(const std::string& input,
                        std::size_t maxLineBytes = widgetkit::kMaxServeLineBytes) {
    // Opened for reading only, so nothing is written through the cast. The stream ends after
    // input.size() bytes with no newline added, which lets a case leave its last line unended.
    std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char* written = nullptr;
    std::size_t writtenSize = 0;
    std::FILE* out = open_memstream(&written, &writtenSize);
    EXPECT_EQ(widgetkit::serveRequests(kNoWidgets, kNames, in, out, maxLineBytes), 0);
    std::fclose(in);
    // Closing the memory stream is what brings `written` and `writtenSize` up to date, so it must
    // come before they are read. The buffer then belongs to the caller and is freed once copied.
    std::fclose(out);
    std::istringstream lines(std::string(written, writtenSize));
    std::free(written);
    std::vector<Json> answers;
    for (std::string line; std::getline(lines, line);) {
        answers.push_back(Json::parse(line));
    }
    return answers;
}

// An answer without "ok" counts as a success here, and a refusal without an "error" gives an empty
// text.
std::string errorOf(const Json& answer) {
    return answer.value("ok", true) ? "(no error)" : answer.value("error", "");
}

// A render request whose entry nests `depth` objects, the entry itself the first.
std::string renderWithEntryOfDepth(int depth) {
    // Depth 3 gives {"a":{"a":{}}}: two openings, the innermost pair, two closings. The depth must
    // be at least 1, or the count of closing braces would wrap round.
    std::string entry;
    for (int i = 1; i < depth; ++i) {
        entry += R"({"a":)";
    }
    entry += "{}" + std::string(static_cast<std::size_t>(depth - 1), '}');
    return R"({"command":"render","kind":"k","family":"small","entry":)" + entry + "}";
}

TEST(ServeLoop, RefusesLinesAndEntriesBeyondTheLimitsAndAnswersTheNextRequest) {
    constexpr std::size_t kLimit = 100;
    constexpr std::size_t kRealLimit = widgetkit::kMaxServeLineBytes;
    // A request of exactly `length` bytes naming an unknown kind.
    const auto requestOfLength = [](std::size_t length) {
        // The bare request is 32 bytes long and the filler goes between the last two quotation
        // marks, so a length of 100 inserts 68 times 'k'. A length under 32 would wrap the count.
        std::string request = R"({"command":"timeline","kind":""})";
        request.insert(request.size() - 2, length - request.size(), 'k');
        return request;
    };
    const int kDepth = widgetkit::kMaxEntryDepth;
    // The 64 is spelled out, so the deep cases pass only while the refusal names that number,
    // whatever kMaxEntryDepth holds.
    const std::string kTooDeep = "o pedido aninha mais de 64 níveis na entrada";
    struct Case {
        std::string name;
        // The depth cases need the real limit: 50 000 levels take about 300 000 bytes, and such a
        // line must pass the length check to reach the depth check.
        std::size_t limit;
        std::string request;
        std::string errorStart;
        bool lastLineEnded = true;  // otherwise nothing follows the request
    };
    // The newline does not count towards the limit, as the first case shows: 100 bytes and a
    // newline pass. In the last case the entry object is itself a level, so kDepth arrays inside
    // it make kDepth + 1.
    const std::vector<Case> cases = {
        {"a line at the limit", kLimit, requestOfLength(kLimit), "tipo de widget desconhecido: kk"},
        {"a line one byte beyond", kLimit, requestOfLength(kLimit + 1),
         "pedido longo demais (mais de 100 bytes): {\"command\":\"timeline\""},
        {"a line beyond that never ends", kLimit, std::string(kLimit * 50, '['),
         "pedido longo demais", false},
        {"an entry at the depth limit", kRealLimit, renderWithEntryOfDepth(kDepth),
         "tipo de widget desconhecido: k"},
        {"an entry one level deeper", kRealLimit, renderWithEntryOfDepth(kDepth + 1), kTooDeep},
        {"an entry 50 000 levels deep", kRealLimit, renderWithEntryOfDepth(50'000), kTooDeep},
        {"arrays count as levels", kRealLimit,
         R"({"command":"render","entry":{"a":)" +
             std::string(static_cast<std::size_t>(kDepth), '[') +
             std::string(static_cast<std::size_t>(kDepth), ']') + "}}",
         kTooDeep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answers =
            serve(c.request + (c.lastLineEnded ? "\n" + kNext + "\n" : ""), c.limit);
        // The count also shows that the rest of a refused line is dropped: if it were taken for a
        // request of its own, there would be one more answer.
        ASSERT_EQ(answers.size(), c.lastLineEnded ? 2u : 1u);
        EXPECT_TRUE(errorOf(answers[0]).starts_with(c.errorStart)) << errorOf(answers[0]);
        if (c.lastLineEnded) {
            EXPECT_EQ(answers[1], kNextAnswer) << "the request after the refused one";
        }
    }
}

TEST(ServeLoop, ErrorsQuoteAShortExcerptOfWhatTheyRefuse) {
    const std::string huge(1 << 20, 'x');
    struct Case {
        std::string name;
        std::string request;
        std::string error;
    };
    // The excerpt is limited to 40 bytes, not characters. In the split case the first "ç" takes
    // bytes 40 and 41, so the excerpt stops after the 39 'x'.
    const std::vector<Case> cases = {
        {"an unknown kind", R"({"command":"timeline","kind":")" + huge + R"("})",
         "tipo de widget desconhecido: " + huge.substr(0, 40) + "… (os tipos são: nenhum)"},
        {"an unknown command", R"({"command":")" + huge + R"("})",
         "comando desconhecido: " + huge.substr(0, 40) + "…"},
        {"an unknown family", R"({"command":"snapshot","kind":"k","family":")" + huge + R"("})",
         "tamanho desconhecido: " + huge.substr(0, 40) + "…"},
        // Cut before a character rather than through it; control characters shown as '?'.
        {"a cut that would split a character",
         R"({"command":"timeline","kind":")" + std::string(39, 'x') + "çç\"}",
         "tipo de widget desconhecido: " + std::string(39, 'x') + "… (os tipos são: nenhum)"},
        {"control characters", R"({"command":"timeline","kind":"a\u001b[2Jb\nc"})",
         "tipo de widget desconhecido: a?[2Jb?c (os tipos são: nenhum)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answers = serve(c.request + "\n" + kNext + "\n");
        ASSERT_EQ(answers.size(), 2u);
        // Compared whole, not by its start, so that an excerpt running on past the cut would fail.
        EXPECT_EQ(errorOf(answers[0]), c.error);
        EXPECT_EQ(answers[1], kNextAnswer);
    }
}

TEST(ServeLoop, MemoryStaysSmallWhateverTheLinesLength) {
    // Lines far beyond the limit, one ended and one not, read in a child whose peak resident
    // memory is then compared with what keeping either line whole would take.
    constexpr std::size_t kLimit = 1 << 20;
    // Both lengths lie well above the 64 MiB allowed at the end, so holding either line whole
    // would break the bound by itself.
    constexpr std::size_t kLongLine = 100u << 20;
    constexpr std::size_t kUnended = 150u << 20;
    int requests[2];
    int answers[2];
    ASSERT_EQ(pipe(requests), 0);
    ASSERT_EQ(pipe(answers), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must not keep its own copy of the writing end: while that is open, its input
        // would never end.
        close(requests[1]);
        close(answers[0]);
        std::FILE* in = fdopen(requests[0], "r");
        std::FILE* out = fdopen(answers[1], "w");
        const int status = widgetkit::serveRequests(kNoWidgets, kNames, in, out, kLimit);
        std::fflush(out);
        // _exit skips the exit handlers and buffered output inherited from the test process. It
        // does not flush stdio either, hence the fflush before it.
        _exit(status);
    }
    close(requests[0]);
    // Without this the parent would itself hold the answers pipe open, and the read loop below
    // would never see its end.
    close(answers[1]);
    const std::string chunk(1 << 20, 'x');
    // A write to a pipe may take only part of a chunk, so the rest is sent again from where it
    // stopped.
    const auto writeAll = [&](const std::string& bytes) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t count = write(requests[1], bytes.data() + done, bytes.size() - done);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            ASSERT_GT(count, 0);
            done += static_cast<std::size_t>(count);
        }
    };
    for (std::size_t sent = 0; sent < kLongLine; sent += chunk.size()) {
        writeAll(chunk);
    }
    writeAll("\n" + kNext + "\n");
    for (std::size_t sent = 0; sent < kUnended; sent += chunk.size()) {
        writeAll(chunk);
    }
    // Ends the child's input in the middle of the second long line, and with it the loop. The
    // answers wait in their pipe until now, which works because three short lines fit in its
    // buffer; long answers would block both sides.
    close(requests[1]);

    std::string written;
    char buffer[4096];
    for (ssize_t count; (count = read(answers[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0) {
            written.append(buffer, static_cast<std::size_t>(count));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(answers[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child alone, so the memory of the test process that feeds it
    // stays out of the figure.
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::istringstream lines(written);
    std::vector<std::string> errors;
    for (std::string line; std::getline(lines, line);) {
        errors.push_back(errorOf(Json::parse(line)));
    }
    // One refusal for the ended line, the answer to kNext, and one refusal for the line cut off by
    // the end of input.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0],
              "pedido longo demais (mais de 1048576 bytes): " + std::string(40, 'x') + "…");
    EXPECT_EQ(errors[1], "(no error)");
    EXPECT_TRUE(errors[2].starts_with("pedido longo demais")) << errors[2];
    // Linux gives ru_maxrss in kibibytes.
    const long peakBytes = usage.ru_maxrss * 1024L;
    EXPECT_LT(peakBytes, 64L << 20) << "the peak, in bytes, of a reader that keeps 1 MiB";
}

}  // namespace
