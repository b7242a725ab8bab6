// The host engine's own time for the work the Python package times
// (bench/python_package_bench.py): the same seats predicted in blocks of 4096
// without output, a section map and a plan map, each through libksr.so's
// exports. Prints the best of RUNS wall-clock times and the process's CPU
// time of that run, in seconds, and the peak resident size in KiB.
//
//   engine_timing predict DESIGN SEATS [RUNS]
//   engine_timing section DESIGN COLUMNS ROWS [RUNS]
//   engine_timing plane SCENE STEP [RUNS]

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/base/block_pipeline.h"
#include "host/base/text_file.h"
#include "host/designs/design_files.h"
#include "host/designs/scene.h"
#include "host/maps/coverage_map.h"
#include "host/maps/plan_map.h"
#include "host/predict/seat_prediction.h"

namespace {

using namespace ksrhost;

Scene designScene(const std::string& path) {
    Scene scene;
    SceneArray array;
    array.design = readDesignFile(path);
    array.placement.angles = conventionAngles(array.design);
    scene.arrays.push_back(array);
    return scene;
}

// The seats bench/python_package_bench.py predicts: rows of 1000 across a hall.
std::vector<NamedSeat> hallSeats(size_t n) {
    std::vector<NamedSeat> seats(n);
    for (size_t i = 0; i < n; ++i) {
        seats[i].position = {static_cast<float>((i % 1000) * 0.06 - 30.0), static_cast<float>(-3.0 - (i / 1000) * 0.06),
                             1.2f};
    }
    return seats;
}

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s predict DESIGN SEATS | section DESIGN COLUMNS ROWS | plane SCENE STEP [RUNS]\n",
                     argv[0]);
        return 1;
    }
    const std::string mode = argv[1];
    const int runsArgument = mode == "section" ? 5 : 4;
    const int runs = argc > runsArgument ? std::max(1, std::atoi(argv[runsArgument])) : 3;
    try {
        const LoadedModule module(KSR_MODULE_PATH);
        const Scene scene = mode == "plane" ? parseSceneJson(readTextFile(argv[2], "scene"), argv[2]) : designScene(argv[2]);
        applyAir(module, scene.air);
        SceneSound sound(module, arraySetups(scene));
        double best = 1e300, bestCpu = 0.0;
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = cpuSeconds();
            if (mode == "predict") {
                const std::vector<NamedSeat> seats = hallSeats(std::strtoul(argv[3], nullptr, 10));
                std::vector<SeatPrediction> predictions;
                const unsigned threads = machineThreads();
                for (size_t first = 0; first < seats.size(); first += 4096) {
                    const size_t count = std::min<size_t>(4096, seats.size() - first);
                    predictSeats(sound, std::span(seats).subspan(first, count), predictions, threads, {});
                }
            } else if (mode == "section") {
                SectionGrid grid;
                grid.distanceFrom = -2;
                grid.columns = std::atoi(argv[3]);
                grid.rows = std::atoi(argv[4]);
                std::tie(grid.heightFrom, grid.heightTo) = defaultSectionHeights(arraySetups(scene));
                const AudienceLine line = defaultAudienceLine(scene.arrays[0].placement, grid, 200);
                computeCoverage(sound, scene.arrays[0].placement, grid, line, MapQuantity{}, nullptr);
            } else {
                size_t count = 0;
                const PlanGrid grid = checkedPlanGrid(scene.areas, argv[3], "STEP", count);
                computePlan(sound, scene.areas, grid, MapQuantity{}, nullptr);
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds < best) {
                best = seconds;
                bestCpu = cpuSeconds() - cpuStart;
            }
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%.4f %.4f %ld\n", best, bestCpu, usage.ru_maxrss);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "engine_timing: %s\n", e.what());
        return 1;
    }
    return 0;
}
