#pragma once
// What the indicator draws for the model's current values, as a toolkit-neutral scene.
#include <vector>

#include "IndicatorModel.h"
#include "platform/IndicatorPanel.h"

namespace IndicatorView {

// The level bars' weights, left to right; the listening capsule shows all five.
inline constexpr double barWeights[] = {0.5, 0.8, 1.0, 0.8, 0.5};

platform::IndicatorScene scene(const IndicatorModel& model);
// Bar heights for a root-mean-square `level`: 5 in silence, full from level 1/14 on.
std::vector<double> barHeights(float level, int barCount = 5);

}  // namespace IndicatorView
