// The host's round thread: kept from one round to the next, and ended only once the round
// under way (or one given and not yet begun) is done, as the host's end relies on.
#include "platform/widgetd/RoundThread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace {

TEST(RoundThread, RunsEveryRoundOnOneThreadOfItsOwnAndFinishesThemBeforeEnding) {
    widgetd::RoundThread thread;
    std::vector<std::thread::id> ranOn;
    for (int round = 0; round < 3; ++round) {
        std::promise<void> done;
        thread.run([&] {
            ranOn.push_back(std::this_thread::get_id());
            done.set_value();
        });
        done.get_future().wait();
    }
    ASSERT_EQ(ranOn.size(), 3u);
    EXPECT_NE(ranOn[0], std::this_thread::get_id());
    EXPECT_EQ(ranOn[1], ranOn[0]);
    EXPECT_EQ(ranOn[2], ranOn[0]);

    // A round given just before the end still runs, whole; and the thread starts again after.
    bool finished = false;
    thread.run([&] {
        std::this_thread::yield();
        finished = true;
    });
    thread.stop();
    EXPECT_TRUE(finished);
    std::promise<std::thread::id> again;
    thread.run([&] { again.set_value(std::this_thread::get_id()); });
    EXPECT_NE(again.get_future().get(), std::this_thread::get_id());
}

}  // namespace
