#pragma once
// Where each element of an indicator scene goes: a tree of boxes in panel coordinates, with the
// fonts and the lines of text already cut to their limits.
#include <vector>

#include <QFont>
#include <QRectF>
#include <QStringList>

#include "platform/IndicatorPanel.h"

namespace linuxlayer {

struct LaidOutItem {
    const platform::IndicatorItem* item = nullptr;
    QRectF frame;
    QFont font;         // text and button
    QStringList lines;  // text: the lines as shown, the last one ending in "…" when cut; button: its title
    qreal lineHeight = 0;
    std::vector<LaidOutItem> children;  // column
};

struct SceneLayout {
    QRectF capsule;  // empty for an empty scene
    std::vector<LaidOutItem> row;
};

// Fixed measures of the controls, which keep their size at every scale as the platform's
// small controls do.
namespace controls {
constexpr qreal spinnerSide = 16;
constexpr qreal buttonHeight = 20;
constexpr qreal buttonFontSize = 11;
constexpr qreal buttonPadding = 10;
}  // namespace controls

// `pointsPerPixel` turns the scene's font sizes (pixels) into the font's point sizes.
SceneLayout layoutScene(const platform::IndicatorScene& scene, QSizeF panel, qreal pointsPerPixel);

// The side of the square box a symbol of this font size takes.
qreal symbolSide(qreal fontSize);

}  // namespace linuxlayer
