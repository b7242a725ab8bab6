#pragma once
// The directivity of a box type, and of a designed array box by box, as SOFA
// documents (AES69): the box types in the convention FreeFieldDirectivityTF
// 1.1, an array in GeneralTF-E 1.0, both of SOFA 2.1.
//
// Frames. SOFA's cartesian frame has x to the front, y to the left and z up;
// its spherical coordinates are (azimuth, elevation, radius): azimuth in
// degrees counter-clockwise from the front seen from above (90 = left),
// elevation in degrees up from the horizontal plane. The component frame of
// the model (main axis local -y, up local +z, local +x to the box's left as
// it aims) maps onto it by
//
//     sofa x = -local y,   sofa y = local x,   sofa z = local z
//
// a proper rotation. A balloon direction (polar theta from the main axis,
// azimuth phi about it from local +x towards local +z) is therefore the SOFA
// unit vector (cos theta, sin theta cos phi, sin theta sin phi). The array
// file uses the same map on the host frame: an array with all angles zero
// aims along host -y, the SOFA front, and a host point (x, y, z) is the SOFA
// point (-y, x, z).
//
// Receivers: both files sample the sphere of radius 1 m on the balloon's
// grid, receiver r = p * 72 + a for polar step p (0..36) and azimuth step a
// (0..71), so each of the poles appears 72 times, once per azimuth step, as
// the balloon stores it.
//
// Values: the complex sound pressure in pascals at 1 m in the receiver's
// direction, band by band at the exact third-octave centres. The model has no
// directional phase: the box file's imaginary part is 0; in the array file
// each box carries the phase of the array's filter.

#include <array>
#include <cstdint>
#include <string>

#include "bands/bands.h"
#include "exports/ksr.h"
#include "host/base/coordinates.h"
#include "host/sofa/sofa_document.h"
#include "model/geometry.h"
#include "model/model_data.h"

namespace ksrhost {

inline constexpr std::size_t kSofaReceiverCount = static_cast<std::size_t>(ksr::kPolarSteps) * ksr::kAzimuthSteps;
// Sound pressure of 0 dB SPL, pascals.
inline constexpr double kReferencePressure = 20e-6;

// What every file says about where it came from.
struct SofaStamp {
    std::string date;        // "YYYY-MM-DD hh:mm:ss", UTC: DateCreated and DateModified
    std::string apiVersion;  // this program's version
};

// The SOFA direction (degrees) of balloon grid point (p, a), and the SOFA
// unit vector of a balloon direction (radians).
struct SofaDirection {
    double azimuth;    // degrees in (-180, 180]
    double elevation;  // degrees in [-90, 90]
};
SofaDirection receiverDirection(int32_t polarStep, int32_t azimuthStep);
std::array<double, 3> balloonToSofa(double polar, double azimuth);

// Host or component-frame vectors into the SOFA frame and back.
std::array<double, 3> sofaFromHost(const std::array<double, 3>& host);
std::array<double, 3> hostFromSofa(const std::array<double, 3>& sofa);

// True for the box types with measured data (0..7): the types a file is
// written for.
bool hasDirectivity(int32_t type);
// The type's file name without folder: "KSR516_Standard.sofa".
std::string boxTypeFileName(int32_t type);

// The directivity of one box type (hasDirectivity) at its own gain 0 and a
// flat filter: FreeFieldDirectivityTF 1.1.
SofaDocument boxTypeDirectivity(int32_t type, const SofaStamp& stamp);

// A designed array as the module lays it out, placed as a host places it.
struct SofaArray {
    std::string name;            // for the title and description: the design file's name
    SetupRecord record{};        // the design as a host hands it over (version 52)
    Triple position{0.0f, 0.0f, 10.0f};  // host metres
    Triple angles{0.0f, 0.0f, 0.0f};     // degrees
    std::array<float, ksr::kBandCount> filterGain{};   // dB, as IP_SetFilter takes it (-60..0)
    std::array<float, ksr::kBandCount> filterPhase{};  // degrees (-180..180)
};

// The array box by box: GeneralTF-E 1.0, one emitter per component at its
// host position (in the SOFA frame), Data(m, r, n, e) the pressure at 1 m
// from emitter e in the direction of receiver r: its type's level at 1 m
// less its gain, plus the filter's gain, less the balloon interpolated as the
// module interpolates it for a seat in that direction, with the filter's
// phase. Filter values are clamped as the module clamps them.
SofaDocument arrayDirectivity(const SofaArray& array, const SofaStamp& stamp);

}  // namespace ksrhost
