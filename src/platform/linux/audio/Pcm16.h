#pragma once
// The recorder's float samples as the 16-bit integers files and encoders take: full scale is
// 32767 either way, and what lies beyond it is clipped.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace linuxlayer {

inline std::int16_t pcm16(float sample) {
    return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace linuxlayer
