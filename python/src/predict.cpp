// ksr.predict: the engine's seat predictions of many seats at once, straight
// into numpy arrays.

#include <cmath>
#include <cstring>
#include <limits>

#include "engine.h"
#include "host/base/block_pipeline.h"
#include "host/base/host_error.h"
#include "host/base/text_values.h"
#include "host/designs/design_departures.h"
#include "host/predict/seat_prediction.h"
#include "predict.h"
#include "values.h"

namespace ksrpy {

namespace {

using ksrhost::HostError;
using ksrhost::kBands;

// Seats predicted at a time: their responses, not the number of seats, set
// the memory a call takes beyond its results.
constexpr size_t kSeatBlock = 4096;
// The results of one call, at most: beyond this the call is refused before
// any work rather than left to exhaust the machine's memory.
constexpr double kMaxResultBytes = 2.0 * 1024 * 1024 * 1024;

// The seats as the engine takes them: each coordinate finite and within the
// venue's limits, refused with ksrhost's words for a seat.
std::vector<ksrhost::Triple> checkedSeats(const py::array_t<double>& table) {
    // numberTable has given an (n, 3) table, so coordinate k of seat s sits at 3*s + k.
    const size_t n = static_cast<size_t>(table.shape(0));
    const double* values = table.data();
    std::vector<ksrhost::Triple> seats(n);
    for (size_t s = 0; s < n; ++s) {
        for (size_t k = 0; k < 3; ++k) {
            const double v = values[3 * s + k];
            // On a bad coordinate, the seat's whole x,y,z text goes to parsePoint so the error
            // carries ksrhost's wording and the seat's index, as in seats[7].
            if (!std::isfinite(v) || std::fabs(v) > ksrhost::kMaxCoordinate) {
                const std::string text = numberText(values[3 * s]) + "," + numberText(values[3 * s + 1]) + "," +
                                         numberText(values[3 * s + 2]);
                ksrhost::parsePoint(text, "seats[" + std::to_string(s) + "]");
                // parsePoint refuses every such text; this is not reached.
                throw HostError("seats[" + std::to_string(s) + "]: expected a position x,y,z in metres");
            }
            // The value is narrowed to float only after the finite and range check.
            seats[s][k] = static_cast<float>(v);
        }
    }
    return seats;
}

}  // namespace

py::dict predict(const py::handle& arrays, const py::handle& seatsValue, const py::handle& air, bool components,
                 bool strict) {
    const ksrhost::Scene scene = sceneOf(arrays, air, "arrays");
    // Each seat's results: three sums and the tone phases per band, three
    // A-weighted totals, a distance per array.
    const double seatBytes = 4.0 * kBands * 8 + 3 * 8 + 4.0 * static_cast<double>(scene.arrays.size());
    const auto maxSeats = static_cast<size_t>(kMaxResultBytes / seatBytes);
    const std::vector<ksrhost::Triple> seats = checkedSeats(numberTable(
        seatsValue, 3, "seats", maxSeats,
        " in one call (their results would take over " + ksrhost::decimal(kMaxResultBytes / 1e9, 1) +
            " GB); predict them in parts"));
    // An empty table passes numberTable but has nothing to predict.
    if (seats.empty()) throw HostError("seats: give at least one seat");
    for (const ksrhost::SceneArray& array : scene.arrays) {
        if (strict && !ksrhost::reviewDesign(array.design).passes()) {
            ksrhost::reportDepartures(array.design, array.source, true);
        }
    }

    const size_t n = seats.size();
    const auto ns = static_cast<py::ssize_t>(n);
    const auto na = static_cast<py::ssize_t>(scene.arrays.size());
    const std::vector<ksrhost::ArraySetup> setups = ksrhost::arraySetups(scene);

    // All result arrays are allocated here with the GIL held. Their raw pointers are kept so the
    // block loop can fill them after the GIL is released.
    py::dict result;
    std::vector<double*> sums;
    std::vector<double*> weighted;
    const char* names[] = {"power", "complex", "tone"};
    py::dict sumArrays, weightedArrays;
    for (const char* name : names) {
        auto levels = newArray<double>({ns, kBands});
        auto total = newArray<double>({ns});
        sums.push_back(levels.mutable_data());
        weighted.push_back(total.mutable_data());
        sumArrays[name] = levels;
        weightedArrays[name] = total;
    }
    auto tonePhase = newArray<double>({ns, kBands});
    auto arrayDistances = newArray<float>({ns, na});
    double* tonePhaseData = tonePhase.mutable_data();
    float* arrayDistanceData = arrayDistances.mutable_data();

    // Declared outside the locked block so its notes can be returned after the lock is released.
    ksrhost::AppliedAir applied;
    {
        const EngineCall call;
        const ksrhost::LoadedModule& module = loadedModule();
        applied = ksrhost::applyAir(module, scene.air);
        ksrhost::SceneSound sound(module, setups);
        size_t componentCount = 0;
        std::vector<int32_t> componentArray, componentNumber;
        std::vector<bool> silent;
        // Components are listed array by array and numbered from 1. For example, arrays of 3 and 2
        // components give component_array [0,0,0,1,1] and component_number [1,2,3,1,2].
        for (size_t a = 0; a < sound.arrayCount(); ++a) {
            for (int32_t c = 1; c <= sound.array(a).componentCount(); ++c) {
                componentArray.push_back(static_cast<int32_t>(a));
                componentNumber.push_back(c);
                silent.push_back(sound.array(a).silent(c));
            }
        }
        componentCount = componentArray.size();
        const auto nc = static_cast<py::ssize_t>(componentCount);
        float* level = nullptr;
        float* phase = nullptr;
        float* delay = nullptr;
        float* distance = nullptr;
        if (components) {
            // Each seat and component takes a level and a phase per band plus a delay and a
            // distance, as 4-byte floats. With 21 bands that is 176 bytes, so 100,000 seats of 200
            // components (3.52 GB) are refused.
            const double bytes = static_cast<double>(n) * static_cast<double>(componentCount) * (2 * kBands + 2) * 4;
            if (bytes > kMaxResultBytes) {
                throw HostError("components: " + std::to_string(n) + " seats of " + std::to_string(componentCount) +
                                " components take " + ksrhost::decimal(bytes / 1e9, 1) +
                                " GB; ask for the components of fewer seats at a time");
            }
            // EngineCall has released the GIL, so creating the numpy arrays retakes it for this
            // scope only.
            const py::gil_scoped_acquire gil;
            auto levels = newArray<float>({ns, nc, kBands});
            auto phases = newArray<float>({ns, nc, kBands});
            auto delays = newArray<float>({ns, nc});
            auto distances = newArray<float>({ns, nc});
            level = levels.mutable_data();
            phase = phases.mutable_data();
            delay = delays.mutable_data();
            distance = distances.mutable_data();
            result["level"] = levels;
            result["phase"] = phases;
            result["delay"] = delays;
            result["component_distance"] = distances;
        }
        {
            const py::gil_scoped_acquire gil;
            auto arraysOf = newArray<int32_t>({nc});
            auto numbers = newArray<int32_t>({nc});
            auto silence = newArray<bool>({nc});
            for (size_t c = 0; c < componentCount; ++c) {
                arraysOf.mutable_data()[c] = componentArray[c];
                numbers.mutable_data()[c] = componentNumber[c];
                silence.mutable_data()[c] = silent[c];
            }
            result["component_array"] = arraysOf;
            result["component_number"] = numbers;
            result["silent"] = silence;
        }

        const unsigned threads = ksrhost::machineThreads();
        std::vector<ksrhost::NamedSeat> block;
        std::vector<ksrhost::SeatPrediction> predictions;
        block.reserve(kSeatBlock);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Seats go in blocks of kSeatBlock, so 10,000 seats run as blocks starting at 0, 4096 and
        // 8192, of 4096, 4096 and 1808 seats.
        for (size_t first = 0; first < n; first += kSeatBlock) {
            const size_t count = std::min(kSeatBlock, n - first);
            block.resize(count);
            for (size_t i = 0; i < count; ++i) block[i].position = seats[first + i];
            // predictions is refilled for each block, so it is indexed by i within the block and s
            // gives the seat's row in the results.
            ksrhost::predictSeats(sound, block, predictions, threads, {});
            for (size_t i = 0; i < count; ++i) {
                const ksrhost::SeatPrediction& p = predictions[i];
                const size_t s = first + i;
                const ksrhost::BandValues* values[] = {&p.power, &p.complexLevel, &p.toneLevel};
                const double totals[] = {p.powerA, p.complexA, p.toneA};
                for (size_t k = 0; k < 3; ++k) {
                    std::memcpy(sums[k] + s * kBands, values[k]->data(), sizeof(double) * kBands);
                    weighted[k][s] = totals[k];
                }
                std::memcpy(tonePhaseData + s * kBands, p.tonePhase.data(), sizeof(double) * kBands);
                // array_distance is row-major (n, arrays), so seat s, array a sits at s * arrays +
                // a.
                for (size_t a = 0; a < p.arrayDistances.size(); ++a) arrayDistanceData[s * scene.arrays.size() + a] = p.arrayDistances[a];
                if (components) {
                    for (size_t c = 0; c < componentCount; ++c) {
                        const ksrhost::ComponentResponse& r = p.components[c];
                        float* l = level + (s * componentCount + c) * kBands;
                        float* f = phase + (s * componentCount + c) * kBands;
                        // Silent components get NaN levels and phases, while their delay and
                        // distance are still written.
                        if (p.silent[c]) {
                            std::fill(l, l + kBands, nan);
                            std::fill(f, f + kBands, nan);
                        } else {
                            std::memcpy(l, r.level.data(), sizeof(float) * kBands);
                            std::memcpy(f, r.phase.data(), sizeof(float) * kBands);
                        }
                        delay[s * componentCount + c] = r.delay;
                        distance[s * componentCount + c] = p.componentDistances[c];
                    }
                }
            }
            // Checked once per block, so Ctrl-C takes effect between blocks. The exception unwinds
            // through EngineCall, which frees the engine lock.
            checkSignals();
        }
    }
    // Assigned after the lock scope ends, once every block has been written.
    result["sums"] = sumArrays;
    result["a_weighted"] = weightedArrays;
    result["tone_phase"] = tonePhase;
    result["array_distance"] = arrayDistances;
    py::list notes;
    for (const std::string& note : applied.notes) notes.append(note);
    result["notes"] = notes;
    return result;
}

}  // namespace ksrpy
