#pragma once
// An auto-splay run as JSON: the report (the request, and the figures of the
// proposal, the input design and both baselines, band by band) and what the
// picture of a run draws (the boxes of the proposal and the
// constant-curvature array, the level against distance per octave).

#include <nlohmann/json.hpp>

#include "host/splay_requests/splay_job.h"
#include "splay/splay_request.h"
#include "splay/splay_result.h"

namespace ksrhost {

nlohmann::ordered_json reportJson(const SplayJob& job, const ksr::SplayResult& result);

// What render_splay.py reads.
nlohmann::ordered_json pictureJson(const SplayJob& job, const ksr::SplayResult& result);

}  // namespace ksrhost
