#pragma once
// What a panel shows of the indicator and when it changes: the scene laid out in the panel, its
// animations advanced each at its own rate, the button held down, and the drawing of all that.
// A panel keeps one and asks it what to draw again; the panels differ only in their windows.
#include <optional>
#include <utility>
#include <vector>

#include <QPainter>
#include <QRegion>
#include <QSize>

#include "platform/IndicatorPanel.h"
#include "platform/linux/qt/IndicatorLayout.h"
#include "platform/linux/qt/IndicatorPainter.h"

namespace linuxlayer {

class IndicatorCanvas {
public:
    // Times are milliseconds on one steady clock of the panel's choosing.
    // Takes the scene; the part of the panel to draw again, nothing when the scene shows the same.
    std::optional<QRegion> setScene(const platform::IndicatorScene& scene, qint64 now);
    // The panel's size and how many points a pixel is; the layout follows.
    void resize(QSize size, qreal pointsPerPixel);
    // Advances the animations to `now`; the part to draw again.
    QRegion tick(qint64 now);
    // When the next frame is due; none while nothing moves.
    std::optional<qint64> nextFrame(qint64 now) const;
    // Draws `area` of the panel on a painter over the whole panel.
    void paint(QPainter& painter, const QRect& area, bool translucent);

    // A press and its release on a point of the panel; the release answers the button clicked.
    QRegion press(QPointF point);
    std::pair<QRegion, std::optional<platform::IndicatorButton>> release(QPointF point);
    void cancelPress() { motion_.pressed.reset(); }

    const SceneLayout& layout() const { return layout_; }
    // The buttons now shown, in the panel's coordinates.
    std::vector<std::pair<platform::IndicatorButton, QRectF>> buttonFrames() const;

private:
    // The motion at `now`, each animation advanced only when its next frame is due.
    IndicatorMotion motionAt(qint64 now);
    std::optional<platform::IndicatorButton> buttonAt(QPointF point) const;
    QRegion moveTo(const IndicatorMotion& next);

    platform::IndicatorScene scene_;
    SceneLayout layout_;
    QSize size_;
    qreal pointsPerPixel_ = 0.75;
    IndicatorPainter painter_;
    IndicatorMotion motion_;
    qint64 dotSince_ = -1;  // when the current dot appeared; -1: no dot
    qint64 dotDue_ = 0;     // when the dot's next frame is due
    std::vector<double> barsFrom_;
    qint64 barsSince_ = -1;
};

}  // namespace linuxlayer
