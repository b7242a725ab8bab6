#pragma once
// Progress of a long computation on the error stream. Work that ends within
// about a second says nothing; longer work reports its share done about once
// a second, with the time left once a tenth of it is done (before that the
// pace still includes the start-up), and work expected to take over half a
// minute says so, with its estimate, as soon as the estimate is known. A
// step that counts nothing (laying out the seats of many areas) says what it
// is doing after a second and then every five seconds. The reports come from
// a clock of their own, so that a long silence between two advances is
// reported too.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ksrhost {

// Where the reports read the time, and what ticks them: the steady clock and
// a thread of their own (Ticker) in the program; a test sets the time and
// calls tick() itself, so that what is said when does not hang on the
// machine's load.
struct ProgressClock {
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
    bool ownTicker = true;
};

// Calls tick about every second on a thread of its own until destroyed.
class Ticker {
public:
    explicit Ticker(std::function<void()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::function<void()> tick_;
    std::thread thread_;
};

// A step without a count: "ksrhost: map: laying out the seats, 6 s so far".
class Heartbeat {
public:
    Heartbeat(std::string what, std::string doing, std::ostream& err, ProgressClock clock = {});

    // Reports when it is time to; the ticker calls it every quarter second.
    void tick();

private:
    std::string what_, doing_;
    std::ostream& err_;
    ProgressClock clock_;
    std::chrono::steady_clock::time_point start_, lastReport_;
    std::optional<Ticker> ticker_;  // last: stops before the rest goes
};

class Progress {
public:
    using Clock = std::chrono::steady_clock;

    // what names the work ("map"), unit its items ("seats").
    Progress(std::string what, std::string unit, size_t total, std::ostream& err, ProgressClock clock = {});

    // Another count items done.
    void advance(size_t count);

    // Reports when it is time to, also while no item is done; the ticker
    // calls it every quarter second.
    void tick();

private:
    void report(Clock::time_point now);
    // Seconds each item takes, measured from the first advance on: the
    // set-up before the first item (laying out a large grid) says nothing
    // of the items' pace.
    double secondsPerItem(Clock::time_point now) const;

    std::string what_, unit_;
    size_t total_ = 0, done_ = 0;
    std::ostream& err_;
    ProgressClock clock_;
    Clock::time_point start_, lastReport_;
    Clock::time_point paceStart_;  // the first advance
    size_t paceDone_ = 0;          // items done by then
    bool estimated_ = false, reported_ = false;
    std::mutex mutex_;
    std::optional<Ticker> ticker_;  // last: stops before the rest goes
};

}  // namespace ksrhost
