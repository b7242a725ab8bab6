#include "host/splay_requests/splay_job.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "host/base/host_error.h"
#include "host/splay_requests/scene_cut.h"

namespace ksrhost {

namespace {

// "--scene: the aim of 'main' cuts the audience of 'arena' into 11 pieces
// ...": how many pieces, which areas gave them, and the fewest areas whose
// leaving out brings the count within what the optimiser takes (those whose
// pieces hold the fewest metres of seats first).
std::string tooManyPieces(const std::vector<CutZone>& cut, const std::string& sceneName,
                          const std::string& arrayName) {
    struct Area {
        std::string name;
        size_t pieces = 0;
        double metres = 0.0;
    };
    std::vector<Area> areas;
    for (const CutZone& zone : cut) {
        const double metres = std::hypot(zone.zone.far - zone.zone.near, zone.zone.floorFar - zone.zone.floorNear);
        const std::string& name = zone.areas.empty() ? zone.name : zone.areas.front();
        auto found = std::find_if(areas.begin(), areas.end(), [&](const Area& a) { return a.name == name; });
        if (found == areas.end()) found = areas.insert(areas.end(), Area{name});
        ++found->pieces;
        found->metres += metres;
    }
    std::ostringstream text;
    text << std::fixed << std::setprecision(1);
    text << "--scene: the aim of '" << arrayName << "' cuts the audience of '" << sceneName << "' into " << cut.size()
         << " pieces that do not continue each other; auto-splay takes at most " << ksr::kMaxSplayZones
         << " zones. The pieces: ";
    for (size_t a = 0; a < areas.size(); ++a) {
        text << (a == 0 ? "" : ", ") << "'" << areas[a].name << "' " << areas[a].pieces
             << (areas[a].pieces == 1 ? " piece" : " pieces") << " (" << areas[a].metres << " m)";
    }
    std::vector<Area> byLength = areas;
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const Area& a, const Area& b) { return a.metres < b.metres; });
    size_t remaining = cut.size();
    std::string leaveOut;
    for (const Area& area : byLength) {
        if (remaining <= ksr::kMaxSplayZones) break;
        remaining -= area.pieces;
        leaveOut += (leaveOut.empty() ? "'" : ", '") + area.name + "'";
    }
    text << ". Leave out " << leaveOut << ", split the scene into scenes of fewer areas, or join areas that the aim "
         << "crosses one after another into one area on one slope; or give the audience with --zone.";
    return text.str();
}

}  // namespace

const SceneArray& findSceneArray(const Scene& scene, const std::string& sceneName, const std::string& arrayName) {
    std::string names;
    for (const SceneArray& array : scene.arrays) {
        if (array.name == arrayName) return array;
        names += (names.empty() ? "" : ", ") + array.name;
    }
    throw HostError("--array: the scene '" + sceneName + "' has no array '" + arrayName + "' (it has " + names + ")");
}

void takeSceneAudience(SplayJob& job, const Scene& scene, const std::string& sceneName, const std::string& arrayName,
                       bool designGiven, bool trimGiven) {
    const SceneArray& array = findSceneArray(scene, sceneName, arrayName);
    if (!designGiven) {
        job.design = array.design;
        job.designSource = job.designName = array.name;
    }
    ksr::SplayRequest& request = job.request;
    if (!trimGiven) request.trim = array.placement.position[2];
    const std::vector<CutZone> cut = cutAudience(scene.areas, array.placement.position[0], array.placement.position[1],
                                                 array.placement.angles[0], request.earHeight);
    if (cut.empty()) {
        throw HostError("--scene: no audience area of '" + sceneName + "' lies in front of the array '" + arrayName +
                        "' along its aim");
    }
    if (cut.size() > ksr::kMaxSplayZones) throw HostError(tooManyPieces(cut, sceneName, arrayName));
    for (const CutZone& zone : cut) {
        request.zones.push_back(zone.zone);
        job.zoneNames.push_back(zone.name);
    }
}

nlohmann::ordered_json proposalJson(const SplayJob& job, const ksr::SplayResult& result) {
    const ksr::SplayRequest& request = job.request;
    HostDesign proposal = job.design;
    proposal.working = result.proposal.design;
    nlohmann::ordered_json design = designToJson(proposal, proposal.working.boxCount);
    std::ostringstream name;
    if (request.zones.empty()) {
        name << "Auto-splay of " << job.designName << " for an audience from " << tidy(request.near) << " m to "
             << tidy(request.far) << " m, rigged at " << tidy(request.trim) << " m";
    } else {
        name << "Auto-splay of " << job.designName << " for " << request.zones.size()
             << (request.zones.size() == 1 ? " zone" : " zones") << ", rigged at " << tidy(request.trim) << " m";
    }
    design["name"] = name.str();
    return design;
}

}  // namespace ksrhost
