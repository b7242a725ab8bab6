/*
 * Builds the JSON report and the JSON picture of an auto-splay run from a SplayJob and its
 * SplayResult. Both start from requestJson, which lists every zone the request resolves to with
 * its name and objective weight. reportJson adds run figures and candidateJson for each compared
 * candidate. pictureJson adds the proposal's receiver distances and zones, and for the proposal
 * and the constant-curvature candidate their angles, box poses and octave curves.
 */
#include "host/splay_requests/splay_json.h"

#include <cmath>
#include <sstream>

#include "bands/band_average.h"
#include "host/sums/band_sums.h"
#include "splay/hanging.h"

namespace ksrhost {

namespace {

using Json = nlohmann::ordered_json;

// Octaves of the picture: three third-octave bands each, centre band given.
constexpr int kOctaveCentreBands[] = {2, 5, 8, 11, 14, 17, 20};

std::string frequencyLabel(int band) {
    const double f = nominalCentreFrequency(band);
    std::ostringstream text;
    // Frequencies from 1000 Hz up are written in kHz with default stream precision: 1000 gives
    // "1k", 500 gives "500".
    if (f >= 1000.0) {
        text << f / 1000.0 << "k";
    } else {
        text << f;
    }
    return text.str();
}

const char* bandGroup(int band) {
    // The optimised range is tested first, so it claims any band it shares with the reported
    // ranges; bands in no range are "outside".
    if (band >= ksr::kFirstOptimisedBand && band <= ksr::kLastOptimisedBand) return "optimised";
    if (band >= 8 && band <= 10) return "reported 500-800 Hz";
    if (band >= 2 && band <= 7) return "reported 125-400 Hz";
    return "outside";
}

Json anglesJson(const ksr::WorkingDesign& design) {
    Json angles = Json::array();
    // Only the first boxCount boxes are listed, one difference angle each.
    for (int32_t k = 0; k < design.boxCount; ++k) angles.push_back(jsonNumber(design.boxes[k].differenceAngle));
    return angles;
}

Json zoneFiguresJson(const ksr::ZoneFigures& figures) {
    Json out;
    out["summary"] = jsonNumber(figures.summary);
    out["offset"] = jsonNumber(figures.offset);
    out["fittedSlope"] = jsonNumber(figures.fittedSlope);
    out["spread90to10"] = jsonNumber(figures.spread90to10);
    out["shareWithin3dB"] = jsonNumber(figures.shareWithin3dB);
    out["meanLevel1to8k"] = jsonNumber(figures.meanLevel1to8k);
    return out;
}

Json candidateJson(const ksr::SplayCandidate& candidate) {
    Json out;
    out["gridElevation"] = jsonNumber(candidate.design.gridElevation);
    out["differenceAngles"] = anglesJson(candidate.design);
    Json gains = Json::array();
    for (int32_t k = 0; k < candidate.design.boxCount; ++k) gains.push_back(jsonNumber(candidate.design.boxes[k].gain));
    out["gains"] = gains;
    out["summary"] = jsonNumber(candidate.figures.summary);
    out["meanLevel1to8k"] = jsonNumber(candidate.figures.meanLevel1to8k);
    out["allZones"] = zoneFiguresJson(candidate.allZones);
    Json zones = Json::array();
    for (const ksr::ZoneFigures& zone : candidate.zones) zones.push_back(zoneFiguresJson(zone));
    out["zones"] = zones;
    Json bands = Json::array();
    // Bands are numbered from 1 while the figures array starts at 0, hence band - 1.
    for (int band = 1; band <= kBands; ++band) {
        const ksr::BandFigures& f = candidate.figures.band[static_cast<size_t>(band - 1)];
        Json entry;
        entry["band"] = band;
        entry["frequency"] = frequencyLabel(band);
        entry["group"] = bandGroup(band);
        entry["mean"] = jsonNumber(f.mean);
        entry["deviation"] = jsonNumber(f.deviation);
        entry["spread90to10"] = jsonNumber(f.spread90to10);
        entry["range"] = jsonNumber(f.range);
        entry["fittedSlope"] = jsonNumber(f.fittedSlope);
        entry["shareWithin3dB"] = jsonNumber(f.shareWithin3dB);
        bands.push_back(entry);
    }
    out["bands"] = bands;
    return out;
}

// Octave levels along the audience: the power sum of each octave's three
// bands, per receiver.
Json octaveCurves(const ksr::SplayCandidate& candidate) {
    Json curves;
    for (const int centre : kOctaveCentreBands) {
        Json levels = Json::array();
        for (const auto& row : candidate.level) {
            double power = 0.0;
            // An octave takes its centre band and the bands on either side, so centres 2 to 20
            // cover bands 1 to 21.
            for (int band = centre - 1; band <= centre + 1; ++band) {
                // Levels are summed as powers: three bands at 90 dB each give 3e9, which is 94.77
                // dB.
                power += std::pow(10.0, row[static_cast<size_t>(band - 1)] / 10.0);
            }
            // A zero power sum has no logarithm, so that receiver gets kSilentLevel instead.
            levels.push_back(jsonNumber(power > 0.0 ? 10.0 * std::log10(power) : ksr::kSilentLevel));
        }
        // Each curve is keyed by its centre's label, such as "1k".
        curves[frequencyLabel(centre)] = levels;
    }
    return curves;
}

Json posesJson(const ksr::WorkingDesign& design, double trim) {
    Json poses = Json::array();
    for (const ksr::SplayBoxPose& pose : ksr::splayBoxPoses(design, trim)) {
        poses.push_back({{"distance", jsonNumber(pose.distance)},
                         {"height", jsonNumber(pose.height)},
                         {"elevation", jsonNumber(pose.elevation)}});
    }
    return poses;
}

// The request; "zones" lists every zone with its name and the weight the
// objective takes (the one-zone form's line as "audience").
Json requestJson(const ksr::SplayRequest& request, const std::vector<std::string>& zoneNames) {
    Json out;
    out["trim"] = jsonNumber(request.trim);
    // The list comes from splayZones, not from request.zones, so the one-zone form also gets an
    // entry for its single line.
    const std::vector<ksr::SplayZone> zones = ksr::splayZones(request);
    // Only the one-zone form has its line at the top level; requests with zones carry their lines
    // in the list.
    if (request.zones.empty()) {
        out["near"] = jsonNumber(request.near);
        out["far"] = jsonNumber(request.far);
        out["floorNear"] = jsonNumber(request.floorNear);
        out["floorFar"] = jsonNumber(request.floorFar);
    }
    out["earHeight"] = jsonNumber(request.earHeight);
    out["slope"] = jsonNumber(request.slope);
    out["allowZeroSplay"] = request.allowZeroSplay;
    out["maxStep"] = jsonNumber(request.maxStep);
    out["shadeGains"] = request.shadeGains;
    Json list = Json::array();
    for (size_t z = 0; z < zones.size(); ++z) {
        // zoneNames is empty in the one-zone form, so any zone without a name is called
        // "audience".
        list.push_back({{"name", z < zoneNames.size() ? zoneNames[z] : std::string("audience")},
                        {"near", jsonNumber(zones[z].near)},
                        {"far", jsonNumber(zones[z].far)},
                        {"floorNear", jsonNumber(zones[z].floorNear)},
                        {"floorFar", jsonNumber(zones[z].floorFar)},
                        {"weight", jsonNumber(ksr::zoneWeight(zones[z]))}});
    }
    out["zones"] = list;
    return out;
}

}  // namespace

Json reportJson(const SplayJob& input, const ksr::SplayResult& result) {
    const ksr::SplayRequest& request = input.request;
    Json report;
    report["design"] = input.designSource;
    report["request"] = requestJson(request, input.zoneNames);
    report["receivers"] = result.proposal.distance.size();
    // Rounded to milliseconds: 1.23456 s gives 1.235.
    report["seconds"] = std::round(result.seconds * 1000.0) / 1000.0;
    report["evaluations"] = result.evaluations;
    report["cancelled"] = result.cancelled;
    report["unreached"] = result.unreached;
    const double constant = result.constantCurvature.figures.summary;
    // The proposal's summary divided by the constant-curvature one, to three decimals; null when
    // the constant-curvature summary is not positive, which also avoids dividing by zero.
    report["ratioToConstantCurvature"] =
        constant > 0.0 ? jsonNumber(std::round(result.proposal.figures.summary / constant * 1000.0) / 1000.0) : Json();
    report["proposal"] = candidateJson(result.proposal);
    report["input"] = candidateJson(result.input);
    report["constantCurvature"] = candidateJson(result.constantCurvature);
    report["equalShare"] = candidateJson(result.equalShare);
    // Present only when the request shaded gains.
    if (request.shadeGains) report["unshaded"] = candidateJson(result.unshaded);
    return report;
}

Json pictureJson(const SplayJob& input, const ksr::SplayResult& result) {
    const ksr::SplayRequest& request = input.request;
    Json picture;
    picture["request"] = requestJson(request, input.zoneNames);
    picture["distance"] = Json::array();
    for (const double d : result.proposal.distance) picture["distance"].push_back(jsonNumber(d));
    picture["zone"] = result.proposal.zone;
    Json zones = Json::array();
    for (const ksr::ZoneFigures& zone : result.proposal.zones) zones.push_back(zoneFiguresJson(zone));
    picture["zoneFigures"] = zones;
    // Only these two candidates are drawn; each entry is stored under its name.
    const std::pair<const char*, const ksr::SplayCandidate*> shown[] = {
        {"proposal", &result.proposal}, {"constantCurvature", &result.constantCurvature}};
    for (const auto& [name, candidate] : shown) {
        Json entry;
        entry["summary"] = jsonNumber(candidate->figures.summary);
        // The gains are taken from a full candidateJson, so they match the report's list exactly.
        entry["gains"] = candidateJson(*candidate)["gains"];
        entry["gridElevation"] = jsonNumber(candidate->design.gridElevation);
        entry["splays"] = anglesJson(candidate->design);
        entry["boxes"] = posesJson(candidate->design, request.trim);
        entry["octaves"] = octaveCurves(*candidate);
        picture[name] = entry;
    }
    return picture;
}

}  // namespace ksrhost
