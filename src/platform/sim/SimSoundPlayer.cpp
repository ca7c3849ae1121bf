/*
 * Lists recorded sounds by name in play order, repeats included, without their times.
 */
#include "platform/sim/SimSoundPlayer.h"

namespace sim {

std::vector<std::string> SimSoundPlayer::names() const {
    std::vector<std::string> result;
    for (const auto& p : played) result.emplace_back(platform::name(p.sound));
    return result;
}

}  // namespace sim
