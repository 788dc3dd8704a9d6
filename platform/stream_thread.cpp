#include "platform/stream_thread.h"

namespace vantor {

StreamThread::~StreamThread() {
    stop_ = true;
    join();
}

void StreamThread::join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void StreamThread::stopAndWait() {
    stop_ = true;
    join();
}

double StreamThread::secondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void StreamThread::run(const std::function<void()>& ticks, const std::function<void()>& between,
                       double intervalSeconds) {
    join();
    stop_ = false;
    ticksReturned_ = false;
    failure_ = nullptr;
    start_ = std::chrono::steady_clock::now();
    streaming_ = true;
    // The new thread inherits the calling thread's scheduling class and nice level: a stream
    // started with the motion priority raised runs at it.
    thread_ = std::thread([this, &ticks] {
        try {
            ticks();
        } catch (...) {
            failure_ = std::current_exception();
        }
        streaming_ = false;
        const std::lock_guard lock(mutex_);
        ticksReturned_ = true;
        finished_.notify_all();
    });
    // Whatever way this ends (the program's end throws through `between`), the stream's
    // thread has ended before the card is touched again.
    struct Joiner {
        StreamThread& owner;
        ~Joiner() {
            owner.stop_ = true;
            owner.join();
        }
    } joiner{*this};
    const auto interval = std::chrono::duration<double>(intervalSeconds);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (finished_.wait_for(lock, interval, [this] { return ticksReturned_; })) break;
        }
        if (!thread_.joinable()) break;  // stopped and waited for from inside `between`
        between();
    }
    join();
    if (failure_) std::rethrow_exception(failure_);
}

}  // namespace vantor
