#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vantor {

// Runs a block's point stream on a thread of its own while the window's thread paints and
// watches the operator, so that neither a paint nor the X server holds up a tick. One stream at
// a time. While it runs, the stream's thread owns the card and the stream's state; the window's
// thread touches neither (it reads what the stream publishes) until run() has returned.
class StreamThread {
  public:
    StreamThread() = default;
    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;
    ~StreamThread();

    // Runs `ticks` on the stream's thread and returns once it has returned. Meanwhile the
    // calling thread calls `between` about every `intervalSeconds`. An exception from `ticks` is
    // thrown again here; one from `between` (the program ending) stops the stream first.
    void run(const std::function<void()>& ticks, const std::function<void()>& between,
             double intervalSeconds);

    // Ticks are under way on the stream's thread.
    bool streaming() const { return streaming_.load(std::memory_order_relaxed); }
    // Looked at by `ticks` on every tick: the stream must end now.
    bool stopRequested() const { return stop_.load(std::memory_order_relaxed); }
    // For the window's thread, from inside `between` (an exit that stops the machine): asks the
    // stream to end and waits until its thread has ended. Does nothing when no stream runs.
    void stopAndWait();
    // Seconds on the PC's steady clock since run() began: the window's thread paces itself by
    // this, since the card's clock belongs to the stream meanwhile.
    double secondsSinceStart() const;

  private:
    void join();

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> streaming_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    bool ticksReturned_ = false;
    std::exception_ptr failure_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace vantor
