/*
 * Builds SOFA documents in memory for one box type or for a whole designed array. Both kinds go
 * through addCommon, which sets the global attributes and the listener, receiver-grid and
 * frequency variables. Each builder then inserts its convention attributes and appends source,
 * emitter and Data variables. Receiver r stands for balloon grid point (r / kAzimuthSteps, r %
 * kAzimuthSteps), and receiverDirection turns that point into SOFA azimuth and elevation through
 * balloonToSofa. The box file reads levels straight off the grid. The array file first lays out
 * and places the array through the model, then interpolates each box's balloon for every receiver
 * direction in that box's own frame.
 */
#include "host/sofa/sofa_directivity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "bands/band_average.h"
#include "model/catalogue.h"
#include "model/instance.h"
#include "model/placement.h"
#include "model/response.h"
#include "model/rotation.h"

namespace ksrhost {

namespace {

using Vector = std::array<double, 3>;

// This is the spacing of the balloon grid in both polar and azimuth, so polar step 36 is 180
// degrees and azimuth step 71 is 355 degrees.
constexpr double kStepDegrees = 5.0;
constexpr double kFilterGainMin = -60.0, kFilterGainMax = 0.0;
constexpr double kFilterPhaseMin = -180.0, kFilterPhaseMax = 180.0;

const char* const kOrganization = "QTO";
const char* const kAuthorContact = "QTO, makers of the KSR line-array family";
const char* const kLicense = "No license provided, ask the author for permission";

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }
double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Pressure, pascals, of a level in dB SPL.
double pressure(double level) { return kReferencePressure * std::pow(10.0, level / 20.0); }

// The value the module keeps for a filter entry (NaN or above: the maximum).
double clampFilter(float value, double minimum, double maximum) {
    // !(value <= maximum) is also true for NaN, so NaN becomes the maximum rather than passing
    // through. For example, gain NaN gives 0 dB and gain -75 gives -60 dB.
    if (!(value <= maximum)) return maximum;
    return value < minimum ? minimum : value;
}

// Removes the tiny remainders of cos and sin at whole steps (6e-17 for
// cos 90 degrees), so that a reader sees 0 where the grid has 0.
double tidyUnit(double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; }

// An unknown type gives an empty string, so titles and file names can still be built;
// entry->preset indexes presetNames.
std::string presetName(int32_t type) {
    const ksr::BoxTypeEntry* entry = ksr::findBoxType(type);
    return entry != nullptr ? ksr::presetNames[static_cast<size_t>(entry->preset)] : "";
}

std::string boxTypeName(int32_t type) {
    const ksr::BoxTypeEntry* entry = ksr::findBoxType(type);
    return entry != nullptr ? entry->name : "";
}

SofaVariable vectorVariable(const std::string& name, std::vector<std::string> dimensions, std::vector<double> values,
                            SofaAttributes attributes) {
    return {name, std::move(dimensions), std::move(values), std::move(attributes)};
}

SofaAttributes cartesian() { return {{"Type", "cartesian"}, {"Units", "metre"}}; }

// The attributes and variables the two conventions share: the SOFA header,
// the listener at the origin looking along SOFA x, the receivers on the
// balloon's sphere, the source frame and the frequencies.
void addCommon(SofaDocument& doc, const SofaStamp& stamp, const std::string& title) {
    doc.attributes = {
        {"Conventions", "SOFA"},
        {"Version", "2.1"},
        {"Title", title},
        {"DateCreated", stamp.date},
        {"DateModified", stamp.date},
        {"APIName", "ksrhost SOFA writer (netCDF-4 C library " + netcdfLibraryVersion() + ")"},
        {"APIVersion", stamp.apiVersion},
        {"AuthorContact", kAuthorContact},
        {"Organization", kOrganization},
        {"License", kLicense},
        {"RoomType", "free field"},
        {"ApplicationName", "ksrhost"},
        {"ApplicationVersion", stamp.apiVersion},
    };
    // The listener is fixed at the origin, facing SOFA x with z up; all direction information is
    // carried by the receivers.
    doc.variables.push_back(vectorVariable("ListenerPosition", {"I", "C"}, {0, 0, 0}, cartesian()));
    doc.variables.push_back(vectorVariable("ListenerView", {"I", "C"}, {1, 0, 0}, cartesian()));
    doc.variables.push_back(vectorVariable("ListenerUp", {"I", "C"}, {0, 0, 1}, cartesian()));

    // Polar is the outer loop and azimuth the inner, so receiver index = p * kAzimuthSteps + a,
    // the same order the Data loops use; each receiver sits at radius 1 m.
    std::vector<double> receivers;
    receivers.reserve(kSofaReceiverCount * 3);
    for (int32_t p = 0; p < ksr::kPolarSteps; ++p) {
        for (int32_t a = 0; a < ksr::kAzimuthSteps; ++a) {
            const SofaDirection d = receiverDirection(p, a);
            receivers.insert(receivers.end(), {d.azimuth, d.elevation, 1.0});
        }
    }
    doc.variables.push_back(vectorVariable("ReceiverPosition", {"R", "C"}, std::move(receivers),
                                           {{"Type", "spherical"}, {"Units", "degree, degree, metre"}}));

    std::vector<double> frequencies;
    // Bands are numbered from 1, so N holds one exact centre per band in band order, matching the
    // band index of Data.
    for (int32_t band = 1; band <= ksr::kBandCount; ++band) frequencies.push_back(ksr::exactBandCentre(band));
    doc.variables.push_back(
        vectorVariable("N", {"N"}, std::move(frequencies), {{"LongName", "frequency"}, {"Units", "hertz"}}));
}

}  // namespace

// The main axis maps to SOFA x and azimuth runs from y towards z. For polar 90 and azimuth 90
// degrees, cos gives 6e-17, which tidyUnit zeroes, so the result is exactly (0, 0, 1), straight
// up.
std::array<double, 3> balloonToSofa(double polar, double azimuth) {
    return {tidyUnit(std::cos(polar)), tidyUnit(std::sin(polar) * std::cos(azimuth)),
            tidyUnit(std::sin(polar) * std::sin(azimuth))};
}

// For p = 18 and a = 36 (polar 90, azimuth 180), u = (0, -1, 0), giving azimuth -90 (right) and
// elevation 0. For p = 18 and a = 18, u = (0, 0, 1), horizontal is 0, and the result is azimuth 0,
// elevation 90.
SofaDirection receiverDirection(int32_t polarStep, int32_t azimuthStep) {
    const Vector u = balloonToSofa(radians(kStepDegrees * polarStep), radians(kStepDegrees * azimuthStep));
    const double horizontal = std::hypot(u[0], u[1]);
    // Straight up or down the azimuth is arbitrary: 0.
    const double azimuth = horizontal > 0.0 ? degrees(std::atan2(u[1], u[0])) : 0.0;
    const double elevation = degrees(std::atan2(u[2], horizontal));
    // Whole degrees where the grid lands on them, exactly.
    auto snap = [](double v) { return std::fabs(v - std::round(v)) < 1e-9 ? std::round(v) + 0.0 : v; };
    return {snap(azimuth) == -180.0 ? 180.0 : snap(azimuth), snap(elevation)};
}

// hostFromSofa undoes sofaFromHost. For example, host (0, -1, 0), where an unrotated array aims,
// becomes SOFA (1, 0, 0), the front.
std::array<double, 3> sofaFromHost(const std::array<double, 3>& host) { return {-host[1], host[0], host[2]}; }
std::array<double, 3> hostFromSofa(const std::array<double, 3>& sofa) { return {sofa[1], -sofa[0], sofa[2]}; }

bool hasDirectivity(int32_t type) { return type >= 0 && type < ksr::kModelDataIdCount; }

// Spaces become hyphens, so type name "A B" with preset "C D" gives "A-B_C-D.sofa".
std::string boxTypeFileName(int32_t type) {
    std::string name = boxTypeName(type) + "_" + presetName(type);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name + ".sofa";
}

SofaDocument boxTypeDirectivity(int32_t type, const SofaStamp& stamp) {
    const std::string box = boxTypeName(type) + " (type " + std::to_string(type) + ", preset " + presetName(type) + ")";
    SofaDocument doc;
    doc.dimensions = {{"M", 1}, {"R", kSofaReceiverCount}, {"E", 1}, {"N", ksr::kBandCount}, {"C", 3}, {"I", 1}};
    addCommon(doc, stamp, "Directivity of the KSR box " + box);
    // Inserting at begin() + 2 puts the convention attributes right after Conventions and Version,
    // ahead of Title.
    doc.attributes.insert(doc.attributes.begin() + 2, {{"SOFAConventions", "FreeFieldDirectivityTF"},
                                                       {"SOFAConventionsVersion", "1.1"},
                                                       {"DataType", "TF"}});
    const SofaAttributes more{
        {"DatabaseName", "KSR line-array boxes"},
        {"SourceType", "Line-array loudspeaker box"},
        {"SourceManufacturer", kOrganization},
        {"Description", "Box type " + box + ": the on-axis level at 1 m of each third-octave band less the "
                        "attenuation balloon of its measured data, on the balloon's 5 degree grid"},
        {"Comment", "Data.Real is the magnitude of the sound pressure in pascals at 1 m (re 20 micropascals for "
                    "0 dB SPL), without air absorption. The model has no directional phase: Data.Imag is 0. "
                    "Receiver r = 72 * p + a holds polar step p (0..36, 5 degrees each, from the main axis) and "
                    "azimuth step a (0..71, about the main axis from the box's left towards its top); each pole "
                    "appears once per azimuth step."},
    };
    doc.attributes.insert(doc.attributes.end(), more.begin(), more.end());

    doc.variables.push_back(vectorVariable(
        "SourcePosition", {"I", "C"}, {0, 0, 0},
        {{"Type", "cartesian"}, {"Units", "metre"},
         {"Reference", "The acoustic reference point of the box, on its front at the height its rigging chain gives"}}));
    doc.variables.push_back(vectorVariable(
        "SourceView", {"I", "C"}, {1, 0, 0},
        {{"Type", "cartesian"}, {"Units", "metre"}, {"Reference", "The main axis of the box, perpendicular to its front"}}));
    doc.variables.push_back(vectorVariable("SourceUp", {"I", "C"}, {0, 0, 1},
                                           {{"Reference", "Perpendicular to the top of the box"}}));
    doc.variables.push_back(vectorVariable("EmitterPosition", {"E", "C"}, {0, 0, 0}, cartesian()));

    // The layout is receiver-major with the band fastest: index r * kBandCount + band - 1; M is 1
    // and adds no offset.
    std::vector<double> real(kSofaReceiverCount * ksr::kBandCount);
    for (int32_t p = 0; p < ksr::kPolarSteps; ++p) {
        for (int32_t a = 0; a < ksr::kAzimuthSteps; ++a) {
            const std::size_t r = static_cast<std::size_t>(p) * ksr::kAzimuthSteps + static_cast<std::size_t>(a);
            for (int32_t band = 1; band <= ksr::kBandCount; ++band) {
                // Receivers sit on the grid, so no interpolation is needed. For example, 100 dB on
                // axis less 6 dB of attenuation gives 94 dB, which is 20e-6 * 10^4.7, about 1.002
                // Pa.
                const double level = static_cast<double>(ksr::boxLevelAt1m(type, band)) -
                                     static_cast<double>(ksr::boxBalloonValue(type, band, p, a));
                real[r * ksr::kBandCount + static_cast<std::size_t>(band - 1)] = pressure(level);
            }
        }
    }
    // The size is taken before real is moved into its variable, so the zero imaginary part can
    // match it.
    const std::size_t count = real.size();
    doc.variables.push_back(vectorVariable("Data.Real", {"M", "R", "N"}, std::move(real), {}));
    doc.variables.push_back(vectorVariable("Data.Imag", {"M", "R", "N"}, std::vector<double>(count, 0.0), {}));
    return doc;
}

SofaDocument arrayDirectivity(const SofaArray& array, const SofaStamp& stamp) {
    // The array as the module lays it out and places it.
    ksr::ArrayInstance instance;
    instance.flags = ksr::kInstanceInUse | ksr::kInstanceArrayPlaced;
    ksr::ArraySetup setup;
    setup.boxCount = array.record.boxCount;
    setup.hostValue = array.record.hostValue;
    setup.gridElevation = array.record.gridElevation;
    // All kMaxBoxes entries are copied, not only the first boxCount.
    for (int32_t i = 0; i < ksr::kMaxBoxes; ++i) {
        setup.boxType[i] = array.record.boxes[i].boxType;
        setup.boxElevation[i] = array.record.boxes[i].boxElevation;
        setup.boxGain[i] = array.record.boxes[i].boxGain;
    }
    setup.groundStacked = array.record.groundStacked;
    // The order matters: placeComponents uses the geometry that applyDesign fills and the position
    // and angles set just before it.
    ksr::applyDesign(setup, instance.geometry);
    instance.lspkPosition = {array.position[0], array.position[1], array.position[2]};
    instance.lspkAngles = {array.angles[0], array.angles[1], array.angles[2]};
    ksr::placeComponents(instance);
    // The component count becomes the E dimension and the number of emitters in every loop below.
    const int32_t count = ksr::componentCount(instance);
    const std::size_t emitters = static_cast<std::size_t>(count);

    SofaDocument doc;
    doc.dimensions = {{"M", 1}, {"R", kSofaReceiverCount}, {"E", emitters}, {"N", ksr::kBandCount}, {"C", 3}, {"I", 1}};
    addCommon(doc, stamp, "Directivity of the designed KSR array " + array.name + ", box by box");
    doc.attributes.insert(doc.attributes.begin() + 2, {{"SOFAConventions", "GeneralTF-E"},
                                                       {"SOFAConventionsVersion", "1.0"},
                                                       {"DataType", "TF-E"}});
    std::string boxes;
    for (int32_t c = 1; c <= count; ++c) {
        const ksr::BoxPlacement& box = instance.geometry.box[static_cast<size_t>(c - 1)];
        boxes += (c > 1 ? "; " : "") + std::to_string(c) + ": " + boxTypeName(box.type) + " " +
                 presetName(box.type) + " (type " + std::to_string(box.type) + ")";
    }
    const SofaAttributes more{
        {"DatabaseName", "KSR line-array designs"},
        {"SourceType", "Line array of " + std::to_string(count) + " boxes"},
        {"SourceManufacturer", kOrganization},
        {"Description", "Design " + array.name + ", emitters from the top box down: " + boxes},
        {"Comment",
         "Emitter e is box e of the design at its acoustic reference point, placed as a host places the array "
         "(SOFA x = host -y, y = host x, z = host z). Data(m, r, n, e) is the complex sound pressure in pascals at "
         "1 m from emitter e in the direction of receiver r: the box's level at 1 m less its gain plus the array "
         "filter's gain, less its balloon interpolated for that direction in the box's own frame, with the "
         "filter's phase; no air absorption and no travel time. At a point x the array's pressure is the sum "
         "over e of H(direction of x from emitter e) * exp(-i k d) / d with d the distance from emitter e in "
         "metres."},
    };
    doc.attributes.insert(doc.attributes.end(), more.begin(), more.end());

    doc.variables.push_back(vectorVariable(
        "SourcePosition", {"I", "C"}, {0, 0, 0},
        {{"Type", "cartesian"}, {"Units", "metre"},
         {"Reference", "The origin of the host frame; emitter positions are host positions in the SOFA frame"}}));
    doc.variables.push_back(vectorVariable(
        "SourceView", {"I", "C"}, {1, 0, 0},
        {{"Type", "cartesian"}, {"Units", "metre"}, {"Reference", "Host -y, where an array with all angles 0 aims"}}));
    doc.variables.push_back(vectorVariable("SourceUp", {"I", "C"}, {0, 0, 1}, {{"Reference", "Host +z, up"}}));

    // Positions go into the SOFA frame. View and up are each box's local main axis (0, -1, 0) and
    // local up (0, 0, 1), rotated into the host frame and then mapped. An identity rotation gives
    // (1, 0, 0) and (0, 0, 1), matching SourceView and SourceUp.
    std::vector<double> positions;
    std::vector<double> views, ups;
    for (int32_t c = 1; c <= count; ++c) {
        const ksr::Vec3& p = instance.compPosition[static_cast<size_t>(c - 1)];
        const Vector s = sofaFromHost({p[0], p[1], p[2]});
        positions.insert(positions.end(), s.begin(), s.end());
        const ksr::Mat3& rotation = instance.compRotation[static_cast<size_t>(c - 1)];
        const Vector view = sofaFromHost(ksr::operator*(rotation, Vector{0.0, -1.0, 0.0}));
        const Vector up = sofaFromHost(ksr::operator*(rotation, Vector{0.0, 0.0, 1.0}));
        views.insert(views.end(), view.begin(), view.end());
        ups.insert(ups.end(), up.begin(), up.end());
    }
    doc.variables.push_back(vectorVariable("EmitterPosition", {"E", "C"}, std::move(positions), cartesian()));
    doc.variables.push_back(vectorVariable("EmitterView", {"E", "C"}, std::move(views), cartesian()));
    doc.variables.push_back(vectorVariable("EmitterUp", {"E", "C"}, std::move(ups), cartesian()));

    // The filter is the same for every emitter and receiver, so it is clamped once per band, and
    // its phase is turned into cos and sin once per band.
    std::array<double, ksr::kBandCount> gain{}, cosPhase{}, sinPhase{};
    for (int32_t i = 0; i < ksr::kBandCount; ++i) {
        gain[i] = clampFilter(array.filterGain[i], kFilterGainMin, kFilterGainMax);
        const double phase = radians(clampFilter(array.filterPhase[i], kFilterPhaseMin, kFilterPhaseMax));
        cosPhase[i] = std::cos(phase);
        sinPhase[i] = std::sin(phase);
    }

    const std::size_t bands = ksr::kBandCount;
    // The layout is e fastest, then n, then r, matching the dimensions M, R, N, E with M = 1.
    std::vector<double> real(kSofaReceiverCount * bands * emitters), imag(real.size());
    for (std::size_t r = 0; r < kSofaReceiverCount; ++r) {
        const SofaDirection d = receiverDirection(static_cast<int32_t>(r / ksr::kAzimuthSteps),
                                                  static_cast<int32_t>(r % ksr::kAzimuthSteps));
        const double az = radians(d.azimuth), el = radians(d.elevation);
        // A receiver direction is one host vector shared by all emitters; only its expression in
        // each box's frame differs.
        const Vector host = hostFromSofa({std::cos(el) * std::cos(az), std::cos(el) * std::sin(az), std::sin(el)});
        for (int32_t c = 1; c <= count; ++c) {
            const size_t j = static_cast<size_t>(c - 1);
            const ksr::BoxPlacement& box = instance.geometry.box[j];
            // The direction in the box's frame, as the module works out a seat's.
            const ksr::BalloonCell cell =
                ksr::balloonCell(ksr::balloonAngles(ksr::transposedTimes(instance.compRotation[j], host)));
            for (int32_t band = 1; band <= ksr::kBandCount; ++band) {
                const size_t i = static_cast<size_t>(band - 1);
                const double attenuation =
                    ksr::interpolate(cell, {ksr::boxBalloonValue(box.type, band, cell.polar0, cell.azimuth0),
                                            ksr::boxBalloonValue(box.type, band, cell.polar0, cell.azimuth1),
                                            ksr::boxBalloonValue(box.type, band, cell.polar1, cell.azimuth0),
                                            ksr::boxBalloonValue(box.type, band, cell.polar1, cell.azimuth1)});
                // For example, 100 dB at 1 m, box gain 3, filter -6 and attenuation 4 give 87 dB.
                const double level = static_cast<double>(ksr::boxLevelAt1m(box.type, band)) - box.gain + gain[i] -
                                     attenuation;
                const double magnitude = pressure(level);
                const size_t at = (r * bands + i) * emitters + j;
                // The phase depends only on the band, so every emitter and receiver of a band
                // shares the filter's phase.
                real[at] = magnitude * cosPhase[i];
                imag[at] = magnitude * sinPhase[i];
            }
        }
    }
    doc.variables.push_back(vectorVariable("Data.Real", {"M", "R", "N", "E"}, std::move(real), {}));
    doc.variables.push_back(vectorVariable("Data.Imag", {"M", "R", "N", "E"}, std::move(imag), {}));
    return doc;
}

}  // namespace ksrhost
