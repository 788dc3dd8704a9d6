#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/stream_thread.h"

namespace vantor {
namespace {

// The ticks run on another thread and the caller keeps doing its own work meanwhile; run()
// returns only once the ticks have.
TEST(StreamThread, TheCallerWorksBetweenTheTicksUntilTheyHaveEnded) {
    StreamThread stream;
    const auto caller = std::this_thread::get_id();
    std::atomic<int> betweens{0};
    std::thread::id ticksThread;
    bool ticksDone = false;
    bool betweenAlwaysOnCaller = true;
    stream.run(
        [&] {
            ticksThread = std::this_thread::get_id();
            // The stream goes on until the caller has had its turn three times.
            while (betweens.load() < 3)
                std::this_thread::yield();
            ticksDone = true;
        },
        [&] {
            if (std::this_thread::get_id() != caller) betweenAlwaysOnCaller = false;
            ++betweens;
        },
        0.001);
    EXPECT_TRUE(ticksDone);
    EXPECT_NE(ticksThread, caller);
    EXPECT_TRUE(betweenAlwaysOnCaller);
    EXPECT_GE(betweens.load(), 3);
    EXPECT_FALSE(stream.streaming());
}

struct ProgramEnded {};

// An exit from the caller's work between two ticks (a termination signal) stops the stream and
// waits for its thread before the exit goes on; the exit's exception passes through run().
TEST(StreamThread, AnExitBetweenTicksStopsTheStreamFirst) {
    StreamThread stream;
    std::atomic<bool> ticksEnded{false};
    bool endedBeforeTheExitWentOn = false;
    EXPECT_THROW(stream.run(
                     [&] {
                         while (!stream.stopRequested())
                             std::this_thread::yield();
                         ticksEnded = true;
                     },
                     [&] {
                         stream.stopAndWait();
                         endedBeforeTheExitWentOn = ticksEnded.load();
                         throw ProgramEnded{};
                     },
                     0.001),
                 ProgramEnded);
    EXPECT_TRUE(endedBeforeTheExitWentOn);
    EXPECT_FALSE(stream.streaming());
    // Waiting again (a second exit path) does nothing.
    stream.stopAndWait();
}

// A failure on the stream's thread reaches the caller; the next stream runs normally.
TEST(StreamThread, AFailureOfTheTicksIsThrownToTheCaller) {
    StreamThread stream;
    EXPECT_THROW(stream.run([] { throw std::runtime_error("card gone"); }, [] {}, 0.001),
                 std::runtime_error);
    bool ran = false;
    stream.run([&] { ran = !stream.stopRequested(); }, [] {}, 0.001);
    EXPECT_TRUE(ran);
}

// The stream's thread runs at the priority the caller raised itself to before the stream.
TEST(StreamThread, TheStreamRunsAtTheCallersPriority) {
    std::thread([] {
        ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 7), 0);
        StreamThread stream;
        int niceOfTicks = 0;
        stream.run([&] { niceOfTicks = getpriority(PRIO_PROCESS, 0); }, [] {}, 0.001);
        EXPECT_EQ(niceOfTicks, 7);
    }).join();
}

}  // namespace
}  // namespace vantor
