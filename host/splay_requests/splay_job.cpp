/*
 * Sets up a splay job from a scene and names its proposal. findSceneArray finds the array by name.
 * takeSceneAudience copies the array's design and height unless they were given, and cuts the
 * scene's audience areas along the array's aim into request zones and their names. proposalJson
 * puts the result's working design into a copy of the job's design and writes it as a design file.
 */
#include "host/splay_requests/splay_job.h"

#include <sstream>

#include "host/base/host_error.h"
#include "host/splay_requests/scene_cut.h"

namespace ksrhost {

const SceneArray& findSceneArray(const Scene& scene, const std::string& sceneName, const std::string& arrayName) {
    std::string names;
    for (const SceneArray& array : scene.arrays) {
        if (array.name == arrayName) return array;
        // The list gathers only the names checked so far, which on a miss is every array: arrays L
        // and R give "(it has L, R)".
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
    // cutAudience reads request.earHeight, so the ear height must already be set; the first
    // placement angle is passed as the turn.
    const std::vector<CutZone> cut = cutAudience(scene.areas, array.placement.position[0], array.placement.position[1],
                                                 array.placement.angles[0], request.earHeight);
    // Both checks throw before any zone is appended, though the design and trim above have already
    // been taken.
    if (cut.empty()) {
        throw HostError("--scene: no audience area of '" + sceneName + "' lies in front of the array '" + arrayName +
                        "' along its aim");
    }
    if (cut.size() > ksr::kMaxSplayZones) {
        throw HostError("--scene: the audience areas of '" + sceneName + "' in front of the array '" + arrayName +
                        "' make " + std::to_string(cut.size()) + " zones along its aim, more than the " +
                        std::to_string(ksr::kMaxSplayZones) +
                        " one request takes; join areas in the scene, or give the zones with --zone instead");
    }
    for (const CutZone& zone : cut) {
        // Appended, not replaced: zones already in the request stay ahead of the cut ones, and
        // zoneNames grows alongside them.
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
    // No zones means the one-line form, named by its near and far distances; otherwise the name
    // gives the count, so two zones read "for 2 zones".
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
