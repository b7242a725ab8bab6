// The pipeline that splits a map between the module's thread and the other
// cores: who runs what, in which order, and how a failure ends it.

#include "host/base/block_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ksrhost {
namespace {

// Drives runBlocks with work that records each callback. The tests check that each item is
// produced and consumed exactly once, that blocks are produced in ascending order on the calling
// thread, that finished() also runs there and its counts add up to the item count, and that a
// throw from any callback ends the run and reaches the caller. recordingWork builds the BlockWork
// whose callbacks fill a Record, and the tests read the Record only after runBlocks returns. Items
// pass from produce to consume through slotData, one row of blockSize longs per slot.
struct Record {
    std::vector<int> produced, consumed;  // times each item was
    std::vector<size_t> order;            // first items of the blocks in the order produced
    size_t finished = 0;
    bool producedElsewhere = false, finishedElsewhere = false, consumedBeforeProduced = false;
};

// items items in blocks of blockSize, each item's "result" its square.
BlockWork recordingWork(Record& r, size_t items, size_t blockSize, size_t slots, std::vector<long>& slotData,
                        std::vector<long>& results) {
    // The thread flags compare against this id, so recordingWork must be called on the thread that
    // then calls runBlocks.
    const std::thread::id caller = std::this_thread::get_id();
    r.produced.assign(items, 0);
    r.consumed.assign(items, 0);
    slotData.assign(slots * blockSize, 0);
    // Results start at −1 rather than 0 so an unconsumed item can't pass, since item 0's square is
    // 0.
    results.assign(items, -1);
    BlockWork work;
    work.items = items;
    work.blockSize = blockSize;
    work.slots = slots;
    work.produce = [&r, &slotData, caller, blockSize](size_t first, size_t count, size_t slot) {
        r.producedElsewhere |= std::this_thread::get_id() != caller;
        r.order.push_back(first);
        for (size_t i = first; i < first + count; ++i) {
            ++r.produced[i];
            // Slot s owns the row slotData[s·blockSize …]. Item first+j goes to offset j, so a
            // short last block uses only the front of its row.
            slotData[slot * blockSize + (i - first)] = static_cast<long>(i);
        }
    };
    work.consume = [&r, &slotData, &results, blockSize](size_t first, size_t count, size_t slot) {
        for (size_t i = first; i < first + count; ++i) {
            // An item consumed while its produce count is still 0 means its block reached consume
            // before produce had filled the slot.
            if (r.produced[i] == 0) r.consumedBeforeProduced = true;
            ++r.consumed[i];
            const long item = slotData[slot * blockSize + (i - first)];
            // The square comes from the slot, not from i. It is right only if consume read the row
            // that produce filled for this same block.
            results[i] = item * item;
        }
    };
    work.finished = [&r, caller](size_t count) {
        r.finishedElsewhere |= std::this_thread::get_id() != caller;
        r.finished += count;
    };
    return work;
}

TEST(BlockPipeline, EveryItemOnceAndTheModulesCallsOnTheCallingThread) {
    struct Case {
        size_t items, blockSize, slots;
        unsigned threads;
    };
    // Blocks of 7 give 143 blocks, the last of 6 items. 65 items in blocks of 64 give a last block
    // of one. Zero items must call nothing. A single slot forces every block to reuse it. Thread
    // counts of 0, 1 and 200 test the edges.
    for (const Case& c : {Case{1000, 64, 4, 2}, Case{1000, 64, 1, 2}, Case{1000, 7, 3, 4}, Case{1000, 64, 4, 1},
                          Case{10, 64, 4, 2}, Case{0, 64, 4, 2}, Case{65, 64, 2, 200}, Case{5, 1, 2, 0}}) {
        Record r;
        std::vector<long> slotData, results;
        runBlocks(recordingWork(r, c.items, c.blockSize, c.slots, slotData, results), c.threads);
        const std::string name = std::to_string(c.items) + " items in blocks of " + std::to_string(c.blockSize) +
                                 " on " + std::to_string(c.threads) + " threads";
        for (size_t i = 0; i < c.items; ++i) {
            ASSERT_EQ(r.produced[i], 1) << name << ", item " << i;
            ASSERT_EQ(r.consumed[i], 1) << name << ", item " << i;
            ASSERT_EQ(results[i], static_cast<long>(i * i)) << name << ", item " << i;
        }
        // order[k] = k·blockSize holds only if blocks are produced one after another from item 0
        // with no gaps.
        for (size_t k = 0; k < r.order.size(); ++k) EXPECT_EQ(r.order[k], k * c.blockSize) << name;
        EXPECT_EQ(r.finished, c.items) << name;
        EXPECT_FALSE(r.producedElsewhere) << name;
        EXPECT_FALSE(r.finishedElsewhere) << name;
        EXPECT_FALSE(r.consumedBeforeProduced) << name;
    }
}

TEST(BlockPipeline, AFailureAnywhereStopsTheWorkAndReachesTheCaller) {
    // As a cancelled progress report would throw from finished().
    for (const char* where : {"produce", "consume", "finished"}) {
        for (const unsigned threads : {1u, 2u, 3u}) {
            Record r;
            std::vector<long> slotData, results;
            BlockWork work = recordingWork(r, 5000, 16, 4, slotData, results);
            std::atomic<int> calls{0};
            // The counter is atomic because consume is not required to run on the calling thread.
            auto failOnThird = [&calls, where] {
                if (++calls == 3) throw std::runtime_error(where);
            };
            const std::string w = where;
            if (w == "produce") {
                // inner holds a copy of the callback made before work.produce is replaced, so the
                // wrapper calls the recording callback and not itself.
                work.produce = [inner = work.produce, failOnThird](size_t f, size_t n, size_t s) {
                    failOnThird();
                    inner(f, n, s);
                };
            } else if (w == "consume") {
                work.consume = [inner = work.consume, failOnThird](size_t f, size_t n, size_t s) {
                    failOnThird();
                    inner(f, n, s);
                };
            } else {
                work.finished = [inner = work.finished, failOnThird](size_t n) {
                    failOnThird();
                    inner(n);
                };
            }
            try {
                runBlocks(work, threads);
                ADD_FAILURE() << where << " on " << threads << " threads: no exception";
            } catch (const std::runtime_error& e) {
                // The message names the callback that threw, so the caller must receive that same
                // exception.
                EXPECT_EQ(std::string(e.what()), w);
            }
            // Stopped early: most blocks were never begun.
            size_t produced = 0;
            for (const int n : r.produced) produced += static_cast<size_t>(n);
            // 5000 items in blocks of 16 make 313 blocks. Failing on the third call must leave
            // fewer than 2500 items produced, which allows for blocks already in flight.
            EXPECT_LT(produced, 5000u / 2) << where << " on " << threads << " threads";
        }
    }
}

TEST(BlockPipeline, TheMachineHasAtLeastOneThread) {
    EXPECT_GE(machineThreads(), 1u);
    EXPECT_LE(machineThreads(), kMaxPipelineThreads);
}

}  // namespace
}  // namespace ksrhost
