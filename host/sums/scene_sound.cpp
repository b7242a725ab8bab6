/*
 * Builds one HostArray per setup and gathers all their components at a seat into one reused list.
 * It records each entry's array so that arrayOf can map the entry back.
 */
#include "host/sums/scene_sound.h"

#include <algorithm>

namespace ksrhost {

SceneSound::SceneSound(const LoadedModule& module, std::span<const ArraySetup> arrays) {
    for (const ArraySetup& a : arrays) {
        arrays_.push_back(std::make_unique<HostArray>(module, a.record, a.placement));
    }
    responses_.reserve(arrays_.size() * KSR_MAX_COMPONENTS);
    owners_.reserve(arrays_.size() * KSR_MAX_COMPONENTS);
}

std::span<const ComponentResponse> SceneSound::respond(const Triple& seat) {
    responses_.clear();
    owners_.clear();
    for (size_t a = 0; a < arrays_.size(); ++a) {
        const std::span<const ComponentResponse> part = arrays_[a]->respond(seat);
        responses_.insert(responses_.end(), part.begin(), part.end());
        // One owner per component keeps owners_ as long as responses_.
        owners_.insert(owners_.end(), part.size(), a);
    }
    return responses_;
}

}  // namespace ksrhost
