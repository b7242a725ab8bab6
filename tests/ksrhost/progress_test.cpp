// What the progress reports say when, on a clock the test sets: no wall
// clock, so a busy machine changes nothing.

#include "host/base/progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ksrhost {
namespace {

using Clock = std::chrono::steady_clock;

// The test's time, in milliseconds from the start, and the lines written so
// far with the time each appeared.
struct Timeline {
    long now = 0;
    std::ostringstream err;
    std::vector<std::pair<long, std::string>> lines;

    ProgressClock clock() {
        return {[this] { return Clock::time_point(std::chrono::milliseconds(1'000'000 + now)); }, false};
    }
    // Collects what was written since the last look.
    void look() {
        std::istringstream text(err.str());
        err.str("");
        for (std::string line; std::getline(text, line);) lines.emplace_back(now, line);
    }
};

std::vector<long> timesOf(const Timeline& t) {
    std::vector<long> times;
    for (const auto& [at, line] : t.lines) times.push_back(at);
    return times;
}

TEST(ProgressReports, AStepWithoutACountSpeaksAfterASecondThenEveryFiveSeconds) {
    Timeline t;
    {
        Heartbeat heartbeat("map", "laying out the seats", t.err, t.clock());
        for (t.now = 0; t.now <= 27'000; t.now += 250) {
            heartbeat.tick();
            t.look();
        }
    }
    EXPECT_EQ(timesOf(t), (std::vector<long>{1'000, 6'000, 11'000, 16'000, 21'000, 26'000}));
    EXPECT_EQ(t.lines.front().second, "ksrhost: map: laying out the seats, 1 s so far");
    EXPECT_EQ(t.lines.back().second, "ksrhost: map: laying out the seats, 26 s so far");
}

// A long job: set-up for setupMs, then items at a steady pace (perTick items
// every 200 ms), the ticker every 250 ms, as the commands drive it.
Timeline runSteadily(size_t total, long setupMs, size_t perTick) {
    Timeline t;
    Progress progress("predict", "seats", total, t.err, t.clock());
    size_t done = 0;
    for (t.now = 0; done < total; t.now += 50) {
        if (t.now % 250 == 0) progress.tick();
        if (t.now >= setupMs && (t.now - setupMs) % 200 == 0) {
            const size_t step = std::min(perTick, total - done);
            progress.advance(step);
            done += step;
        }
        t.look();
    }
    return t;
}

TEST(ProgressReports, CountedWorkSpeaksEverySecondAndEstimatesOnlyAfterATenth) {
    // 1,000 seats at 50 a second after two seconds of set-up: 22 s.
    const Timeline t = runSteadily(1000, 2'000, 10);
    ASSERT_GE(t.lines.size(), 20u);
    EXPECT_EQ(t.lines.front(), (std::pair<long, std::string>{1'000, "ksrhost: predict: setting up 1000 seats, 1 s so far"}));
    EXPECT_EQ(t.lines.back().second, "ksrhost: predict: done, 1000 seats in 22 s");
    long last = 0;
    int estimates = 0;
    for (const auto& [at, line] : t.lines) {
        EXPECT_LE(at - last, 1'250) << line;  // a report at least every second and a tick
        last = at;
        const size_t percent = line.find(" % of ");
        if (percent == std::string::npos) continue;
        const int share = std::stoi(line.substr(line.find(": ", 9) + 2));
        const size_t about = line.find("about ");
        if (share < 10) {
            EXPECT_EQ(about, std::string::npos) << line;
            continue;
        }
        ASSERT_NE(about, std::string::npos) << line;
        const double left = std::stod(line.substr(about + 6));
        const double actual = (22'000 - at) / 1000.0;
        EXPECT_LE(left, 2.0 * actual + 1.0) << line;  // ceil of whole seconds
        EXPECT_GE(left, actual / 2.0) << line;
        ++estimates;
    }
    EXPECT_GE(estimates, 15);
}

TEST(ProgressReports, WorkOfMinutesSaysSoAsSoonAsItsPaceIsKnown) {
    // 12,000 seats at 50 a second: four minutes.
    const Timeline t = runSteadily(12'000, 0, 10);
    ASSERT_FALSE(t.lines.empty());
    EXPECT_EQ(t.lines.front(),
              (std::pair<long, std::string>{400, "ksrhost: predict: 12000 seats take about 4 min; a coarser grid is quicker"}));
}

TEST(ProgressReports, WorkOfUnderASecondSaysNothing) {
    const Timeline t = runSteadily(40, 0, 10);
    EXPECT_TRUE(t.lines.empty()) << t.lines.front().second;
}

}  // namespace
}  // namespace ksrhost
