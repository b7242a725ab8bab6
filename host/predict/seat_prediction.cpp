/*
 * Fills one SeatPrediction per seat in two stages, which runBlocks runs in blocks of 16 seats. The
 * produce stage asks the scene's sound, and so the module, for each seat's component responses,
 * each array's reference distance, each component's distance and its silence flag. The consume
 * stage computes the band sums and A-weighted totals from those responses alone. Each stage writes
 * only the elements of its own block's seats.
 */
#include "host/predict/seat_prediction.h"

#include "host/base/block_pipeline.h"
#include "host/sums/seat_sums.h"

namespace ksrhost {

namespace {

// The module's answers for one seat: on the thread that owns the module.
SeatPrediction gatherSeat(SceneSound& sound, const NamedSeat& seat) {
    SeatPrediction p;
    p.seat = seat;
    // The responses are copied into the prediction, so the sums later read only its own vector.
    const std::span<const ComponentResponse> responses = sound.respond(seat.position);
    p.components.assign(responses.begin(), responses.end());
    // componentArrays[i] is the array of component i, parallel to components.
    for (size_t i = 0; i < responses.size(); ++i) p.componentArrays.push_back(sound.arrayOf(i));
    for (size_t a = 0; a < sound.arrayCount(); ++a) p.arrayDistances.push_back(sound.array(a).referenceDistance());
    for (size_t i = 0; i < p.components.size(); ++i) {
        // Each component's distance and silence are asked of the array it belongs to.
        const HostArray& array = sound.array(p.componentArrays[i]);
        p.componentDistances.push_back(array.componentDistance(p.components[i].component));
        p.silent.push_back(array.silent(p.components[i].component));
    }
    return p;
}

// The sums of a gathered seat: on any thread.
void sumSeat(SeatPrediction& p) {
    // The same responses are summed three ways per band; the tone sums also give a phase.
    p.power = seatBandLevels(p.components, SumKind::power);
    p.complexLevel = seatBandLevels(p.components, SumKind::complex);
    const ToneSums tone = seatToneSums(p.components);
    p.toneLevel = tone.level;
    p.tonePhase = tone.phase;
    p.powerA = aWeightedTotal(p.power);
    p.complexA = aWeightedTotal(p.complexLevel);
    p.toneA = aWeightedTotal(p.toneLevel);
}

}  // namespace

void predictSeats(SceneSound& sound, std::span<const NamedSeat> seats, std::vector<SeatPrediction>& predictions,
                  unsigned threads, const std::function<void(size_t count)>& finished) {
    // Resized first, so every index a block touches exists and no element moves while blocks run.
    predictions.resize(seats.size());
    BlockWork work;
    work.items = seats.size();
    // 16 seats per block; slots is twice the threads, 8 for 4 threads.
    work.blockSize = 16;
    work.slots = 2 * static_cast<size_t>(threads);
    work.produce = [&](size_t first, size_t count, size_t) {
        for (size_t i = first; i < first + count; ++i) predictions[i] = gatherSeat(sound, seats[i]);
    };
    work.consume = [&](size_t first, size_t count, size_t) {
        for (size_t i = first; i < first + count; ++i) sumSeat(predictions[i]);
    };
    work.finished = finished;
    runBlocks(work, threads);
}

}  // namespace ksrhost
