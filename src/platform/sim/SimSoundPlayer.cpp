#include "platform/sim/SimSoundPlayer.h"

namespace sim {

std::vector<std::string> SimSoundPlayer::names() const {
    std::vector<std::string> result;
    for (const auto& p : played) result.push_back(p.name);
    return result;
}

}  // namespace sim
