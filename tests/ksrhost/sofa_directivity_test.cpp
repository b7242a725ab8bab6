// The array file's filter: the engine takes a 21-band filter as a host hands
// one to IP_SetFilter, applies its gain and phase to every box and direction,
// and clamps it as the module does. (The command line hands the flat filter;
// the files it writes are read back against the module in
// sofa_export_test.py.)

#include "host/sofa/sofa_directivity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <string>

namespace ksrhost {
namespace {

// Finds a variable by name. If there is none, it records a test failure and returns a static empty
// variable, whose empty values make the caller's .at() throw instead of reading a dangling
// reference.
const SofaVariable& variable(const SofaDocument& document, const std::string& name) {
    for (const SofaVariable& v : document.variables) {
        if (v.name == name) return v;
    }
    ADD_FAILURE() << "no variable " << name;
    static const SofaVariable none;
    return none;
}

// Four boxes alternating types 4 and 6, with the second field -2 i and the third field i. All
// KSR_MAX_COMPONENTS entries are filled, but boxCount 4 gives four emitters, as the "E" dimension
// check confirms.
SofaArray fourBoxes() {
    SofaArray array;
    array.name = "four";
    array.record.version = KSR_SETUP_V52;
    array.record.boxCount = 4;
    array.record.hostValue = 1;
    for (int i = 0; i < KSR_MAX_COMPONENTS; ++i) array.record.boxes[i] = {i % 2 == 0 ? 4 : 6, -2.0f * i, 1.0f * i};
    array.angles = {15.0f, -4.0f, 0.0f};
    return array;
}

// The complex value at one flat index, built from the same position in Data.Real and Data.Imag.
std::complex<double> value(const SofaDocument& d, std::size_t at) {
    return {variable(d, "Data.Real").values.at(at), variable(d, "Data.Imag").values.at(at)};
}

TEST(SofaArrayFilter, GainAndPhaseReachEveryBoxAndDirectionClampedAsTheModuleClamps) {
    const SofaStamp stamp{"2026-01-01 00:00:00", "test"};
    const SofaArray flat = fourBoxes();
    const SofaDocument reference = arrayDirectivity(flat, stamp);
    ASSERT_EQ(reference.dimension("E"), 4u);

    struct Case {
        float gain, phase;          // handed in, band 5
        double keptGain, keptPhase; // what the module would keep, dB and degrees
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Gains above 0 clamp to 0 and below -60 to -60. Phases beyond ±180 clamp to ±180. NaN gain
    // and phase are kept as 0 dB and 180 degrees.
    const Case cases[] = {
        {-6.0f, 90.0f, -6.0, 90.0},    {-20.0f, -135.0f, -20.0, -135.0}, {5.0f, 0.0f, 0.0, 0.0},
        {-80.0f, 400.0f, -60.0, 180.0}, {nan, nan, 0.0, 180.0},          {-3.0f, -500.0f, -3.0, -180.0},
    };
    const std::size_t bands = ksr::kBandCount, emitters = 4;
    for (const Case& c : cases) {
        SofaArray filtered = flat;
        filtered.filterGain[4] = c.gain;
        filtered.filterPhase[4] = c.phase;
        const SofaDocument d = arrayDirectivity(filtered, stamp);
        const std::complex<double> factor =
            std::polar(std::pow(10.0, c.keptGain / 20.0), c.keptPhase * std::numbers::pi / 180.0);
        // The first, a middle and the last receiver stand in for all directions.
        for (std::size_t r : {std::size_t{0}, std::size_t{700}, std::size_t{1350}, kSofaReceiverCount - 1}) {
            for (std::size_t e = 0; e < emitters; ++e) {
                for (std::size_t n : {std::size_t{3}, std::size_t{4}, std::size_t{5}}) {
                    // The layout is receiver-major, then band, then emitter. With B bands and four
                    // emitters, receiver 700, band index 4, emitter 2 sits at (700 B + 4) 4 + 2.
                    const std::size_t at = (r * bands + n) * emitters + e;
                    // Only band index 4, the fifth band, carries the filter. Its neighbours 3 and
                    // 5 must equal the unfiltered reference.
                    const std::complex<double> want = n == 4 ? value(reference, at) * factor : value(reference, at);
                    // The tolerance scales with the expected magnitude, so quiet directions are
                    // held just as tightly in relative terms.
                    EXPECT_NEAR(std::abs(value(d, at) - want), 0.0, 1e-12 * std::abs(want))
                        << "gain " << c.gain << " phase " << c.phase << " receiver " << r << " box " << e
                        << " band " << n + 1;
                }
            }
        }
    }
}

TEST(SofaArrayFilter, BoxGainLowersOnlyItsOwnBox) {
    const SofaStamp stamp{"2026-01-01 00:00:00", "test"};
    SofaArray array = fourBoxes();
    for (int i = 0; i < 4; ++i) array.record.boxes[i].boxGain = 0.0f;
    const SofaDocument reference = arrayDirectivity(array, stamp);
    // The record's boxGain lowers the box: 10 dB gives an amplitude ratio of 10^(-10/20) =
    // 10^-0.5, about 0.316.
    array.record.boxes[2].boxGain = 10.0f;  // the record's sign: 10 dB quieter
    const SofaDocument d = arrayDirectivity(array, stamp);
    const std::size_t bands = ksr::kBandCount, emitters = 4;
    // Every 97th receiver at band index 7. Only emitter 2 may change.
    for (std::size_t r = 0; r < kSofaReceiverCount; r += 97) {
        for (std::size_t e = 0; e < emitters; ++e) {
            const std::size_t at = (r * bands + 7) * emitters + e;
            const double ratio = std::abs(value(d, at)) / std::abs(value(reference, at));
            EXPECT_NEAR(ratio, e == 2 ? std::pow(10.0, -0.5) : 1.0, 1e-6) << "receiver " << r << " box " << e;
        }
    }
}

}  // namespace
}  // namespace ksrhost
