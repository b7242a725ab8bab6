/*
 * Prints progress lines for long work to an error stream: Progress for work counted in items,
 * Heartbeat for a step with no count. Each may own a Ticker, a thread that calls its tick() every
 * 250 ms, so reports also come during long gaps between advances. ProgressClock lets a test set
 * the time and call tick() itself. Progress keeps its counters under a mutex because advance() and
 * the ticker's tick() can run on different threads, and both print their share lines through
 * report().
 */
#include "host/base/progress.h"

#include <cmath>
#include <ostream>

namespace ksrhost {

namespace {

using Seconds = std::chrono::duration<double>;

// Silent below this; reports at this interval after it.
constexpr double kQuietSeconds = 1.0;
// The first estimate waits for this much work, and is told up front when
// the whole takes longer than kLongSeconds.
constexpr double kEstimateAfterSeconds = 0.25;
constexpr double kLongSeconds = 30.0;
// A step without a count speaks at least this often.
constexpr double kSilentStepSeconds = 5.0;
// The clock of the reports.
constexpr int kTickMilliseconds = 250;

std::string duration(double seconds) {
    if (seconds < 90.0) return std::to_string(static_cast<long>(std::ceil(seconds))) + " s";
    return std::to_string(static_cast<long>(std::ceil(seconds / 60.0))) + " min";
}

}  // namespace

Ticker::Ticker(std::function<void()> tick) : tick_(std::move(tick)) {
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        // wait_for with a predicate returns false only on a timeout with stopping_ still unset, so
        // each quiet 250 ms runs tick_ once. The predicate is tested before every wait, so a stop
        // set while tick_ was running ends the loop without another wait.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(kTickMilliseconds), [this] { return stopping_; })) {
            lock.unlock();
            tick_();
            lock.lock();
        }
    });
}

// The flag is set under the mutex, then the thread is woken and joined, so tick_ never runs after
// this returns. Heartbeat and Progress keep their Ticker as the last member, so it is destroyed
// before the state tick() reads.
Ticker::~Ticker() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Heartbeat::Heartbeat(std::string what, std::string doing, std::ostream& err, ProgressClock clock)
    : what_(std::move(what)), doing_(std::move(doing)), err_(err), clock_(std::move(clock)), start_(clock_.now()),
      lastReport_(start_) {
    if (clock_.ownTicker) ticker_.emplace([this] { tick(); });
}

void Heartbeat::tick() {
    const auto now = clock_.now();
    const double elapsed = Seconds(now - start_).count();
    // lastReport_ still equal to start_ means nothing has been said yet. The first line needs only
    // the quiet second; later lines need five seconds since the previous one, so lines come at
    // about 1 s, 6 s and 11 s.
    const bool first = lastReport_ == start_;
    if (elapsed < kQuietSeconds || Seconds(now - lastReport_).count() < (first ? 0.0 : kSilentStepSeconds)) return;
    lastReport_ = now;
    err_ << "ksrhost: " << what_ << ": " << doing_ << ", " << duration(elapsed) << " so far\n" << std::flush;
}

Progress::Progress(std::string what, std::string unit, size_t total, std::ostream& err, ProgressClock clock)
    : what_(std::move(what)), unit_(std::move(unit)), total_(total), err_(err), clock_(std::move(clock)),
      start_(clock_.now()), lastReport_(start_) {
    if (clock_.ownTicker) ticker_.emplace([this] { tick(); });
}

void Progress::tick() {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = clock_.now();
    const double elapsed = Seconds(now - start_).count();
    if (elapsed < kQuietSeconds || done_ >= total_) return;
    if (done_ == 0) {
        // Still setting up: said after a second, then every five.
        if (lastReport_ != start_ && Seconds(now - lastReport_).count() < kSilentStepSeconds) return;
        lastReport_ = now;
        err_ << "ksrhost: " << what_ << ": setting up " << total_ << " " << unit_ << ", " << duration(elapsed)
             << " so far\n" << std::flush;
        return;
    }
    if (Seconds(now - lastReport_).count() >= kQuietSeconds) report(now);
}

// The first advance's items are counted into paceDone_ and left out, since their time falls before
// paceStart_. A first advance of 100 at 2 s and 300 done at 4 s gives 2 / 200 = 0.01 s each. With
// no items or no time since, it falls back to all elapsed time over done_.
double Progress::secondsPerItem(Clock::time_point now) const {
    const double paced = Seconds(now - paceStart_).count();
    if (done_ > paceDone_ && paced > 0.0) return paced / static_cast<double>(done_ - paceDone_);
    return Seconds(now - start_).count() / static_cast<double>(done_);
}

void Progress::advance(size_t count) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = clock_.now();
    if (done_ == 0 && count > 0) {
        paceStart_ = now;
        paceDone_ = count;
    }
    done_ += count;
    const double elapsed = Seconds(now - start_).count();
    // The estimate is made once, a quarter second after the first advance. It is made only while
    // work remains and items have arrived since that first advance.
    if (!estimated_ && Seconds(now - paceStart_).count() >= kEstimateAfterSeconds && done_ > paceDone_ &&
        done_ < total_) {
        estimated_ = true;
        // The time so far plus the pace times the items left: at 3 s, with 600 of 10000 done at
        // 0.01 s each, 3 + 94 = 97 s, which is over 30 s and is printed as "2 min".
        const double whole = elapsed + secondsPerItem(now) * static_cast<double>(total_ - done_);
        if (whole > kLongSeconds) {
            err_ << "ksrhost: " << what_ << ": " << total_ << " " << unit_ << " take about " << duration(whole)
                 << "; a coarser grid is quicker\n" << std::flush;
        }
    }
    if (elapsed >= kQuietSeconds && Seconds(now - lastReport_).count() >= kQuietSeconds) report(now);
    // The closing line follows only work that printed a share line, so quick work stays silent.
    // Clearing reported_ stops further advances past total from repeating it.
    if (done_ >= total_ && reported_) {
        err_ << "ksrhost: " << what_ << ": done, " << total_ << " " << unit_ << " in " << duration(elapsed) << "\n"
             << std::flush;
        reported_ = false;
    }
}

void Progress::report(Clock::time_point now) {
    if (done_ >= total_ || done_ == 0) return;
    lastReport_ = now;
    reported_ = true;
    // The integer percent is rounded down: 250 of 1000 prints 25 %.
    err_ << "ksrhost: " << what_ << ": " << 100 * done_ / total_ << " % of " << total_ << " " << unit_;
    // The pace of the first tenth still holds the start-up of the threads
    // and the caches; the time left is told once it is past.
    if (done_ * 10 >= total_) {
        err_ << ", about " << duration(secondsPerItem(now) * static_cast<double>(total_ - done_)) << " left";
    }
    err_ << "\n" << std::flush;
}

}  // namespace ksrhost
