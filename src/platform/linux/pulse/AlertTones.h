#pragma once
// The helper's own three feedback sounds, synthesised: 16-bit signed mono PCM at `rate`.
#include <cstdint>
#include <vector>

namespace linuxlayer::tones {

constexpr std::uint32_t rate = 48000;

std::vector<std::int16_t> started();  // recording started: a short bright tick
std::vector<std::int16_t> stopped();  // recording stopped: a soft falling pop
std::vector<std::int16_t> failed();   // an error: a low buzz

}  // namespace linuxlayer::tones
