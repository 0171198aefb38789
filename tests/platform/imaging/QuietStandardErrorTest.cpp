/*
 * Checks what reaches standard error while QuietStandardError objects are held, and after they are
 * gone. Each test forks a child that writes markers through say() at chosen points and then exits
 * with 0. The parent matches the child's standard error for the markers that must appear and those
 * that must not.
 */
#include "platform/imaging/QuietStandardError.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::Not;

// Straight to the descriptor, as the decoders that this silences write.
void say(std::string_view text) {
    // The result is stored only because some C libraries warn when that of write is ignored; a
    // failed write shows up as a missing marker.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, text.data(), text.size());
}

// Each case runs in a child process, since standard error and the keep switch are the process's.
TEST(QuietStandardError, SilencesWhileHeldAndPutsTheDescriptorBackAfterTheLastHolder) {
    // "outer" is written after the inner object is gone, so it proves that one holder's end does
    // not restore the descriptor while another remains.
    EXPECT_EXIT(
        {
            say("before\n");
            {
                imaging::QuietStandardError outer;
                {
                    imaging::QuietStandardError inner;
                    say("inner\n");
                }
                say("outer\n");
            }
            say("after\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        AllOf(HasSubstr("before\n"), HasSubstr("after\n"), Not(HasSubstr("inner")),
              Not(HasSubstr("outer"))));
}

TEST(QuietStandardError, KeptStandardErrorCarriesReportsWrittenDuringADecode) {
    EXPECT_EXIT(
        {
            imaging::QuietStandardError::keepFromNowOn();
            {
                imaging::QuietStandardError quiet;
                say("report\n");
            }
            say("after\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), AllOf(HasSubstr("report\n"), HasSubstr("after\n")));
}

// The switch is thrown after silencing has begun: "lost" stays silenced, and "after" shows that
// the holder still restores the descriptor.
TEST(QuietStandardError, KeepingWhileQuietRestoresTheDescriptorAtTheEnd) {
    EXPECT_EXIT(
        {
            {
                imaging::QuietStandardError quiet;
                imaging::QuietStandardError::keepFromNowOn();
                say("lost\n");
            }
            say("after\n");
            std::exit(0);
        },
        testing::ExitedWithCode(0), AllOf(HasSubstr("after\n"), Not(HasSubstr("lost"))));
}

}  // namespace
