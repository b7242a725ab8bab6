#pragma once
// One auto-splay run as the host sets it up: the design, the request and a
// name for each zone, whether the audience was typed as one line, as zones,
// or cut from a scene's audience areas; and the proposal as a design file.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/designs/host_design.h"
#include "host/designs/scene.h"
#include "splay/splay_request.h"
#include "splay/splay_result.h"

namespace ksrhost {

struct SplayJob {
    HostDesign design;
    std::string designSource;  // the design file as given, or the scene's array
    std::string designName;    // the design file's name, or the scene's array
    ksr::SplayRequest request;
    std::vector<std::string> zoneNames;  // empty for the one-zone form
};

// The array of the scene named arrayName; a HostError naming the scene file
// and the arrays it has when there is none.
const SceneArray& findSceneArray(const Scene& scene, const std::string& sceneName, const std::string& arrayName);

// Takes the audience of a scene for its array arrayName: its areas cut into
// zones along the array's aim (named after the areas), the array's design
// unless one was given, its height as the trim unless one was given.
// Throws HostError when no area lies in front of the array.
void takeSceneAudience(SplayJob& job, const Scene& scene, const std::string& sceneName, const std::string& arrayName,
                       bool designGiven, bool trimGiven);

// The proposal as a design file, named after the design and the request.
nlohmann::ordered_json proposalJson(const SplayJob& job, const ksr::SplayResult& result);

}  // namespace ksrhost
