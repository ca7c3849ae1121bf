#pragma once
// Draws a laid-out indicator scene with QPainter.
#include <array>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include "platform/linux/qt/IndicatorLayout.h"

namespace linuxlayer {

// What moves between two scenes: the throbbing dot, the level bars on their way to the scene's
// heights, the spinner's turn, and the button held down.
struct IndicatorMotion {
    qreal dotOpacity = 1;
    std::vector<double> barHeights;
    qreal spinnerTurn = 0;  // 0..1
    std::optional<platform::IndicatorButton> pressed;
};

// The spinner shows twelve spokes, one of them leading: what is drawn changes only when the lead
// moves on, twelve times a turn.
int spinnerLead(qreal turn);

// The part of the window whose pixels differ between two motions of one laid-out scene: the
// dot, the bars (where they were and where they are now), the spinner and the buttons that
// changed, each with a pixel to spare for its soft edge.
QRegion movedArea(const SceneLayout& layout, const IndicatorMotion& before, const IndicatorMotion& after);

class IndicatorPainter {
public:
    // `translucent`: a compositor blends the panel, so the capsule is see-through and casts a
    // shadow; without one it is opaque and the window is cut to its shape.
    // `area`: the part of the window being drawn, to which the painter is clipped; what lies
    // wholly outside it is skipped. None: the whole window.
    void paint(QPainter& painter, const platform::IndicatorScene& scene, const SceneLayout& layout,
               const IndicatorMotion& motion, bool translucent, std::optional<QRectF> area = std::nullopt);

private:
    void shadow(QPainter& painter, const platform::IndicatorScene& scene, const QRectF& capsule, const QRect& window);
    void item(QPainter& painter, const LaidOutItem& laid, const IndicatorMotion& motion, const QRectF& area);
    void spinner(QPainter& painter, const LaidOutItem& laid, int lead);
    QColor tint(platform::IndicatorTint which) const;

    // What the backdrop (shadow, background, border) was drawn for.
    struct Backdrop {
        QRectF capsule;
        QRect area;  // the part of the window it covers
        QRect window;
        bool translucent = false;
        qreal ratio = 1;
        QColor background, border;
        double borderWidth = 0, borderOpacity = 0, shadowOpacity = 0, shadowRadius = 0, shadowOffsetDown = 0;
        bool operator==(const Backdrop&) const = default;
    };

    QPalette palette_;
    QImage backdrop_;
    Backdrop backdropKey_;
    // The spinner's twelve pictures, one for each leading spoke, made as they are first needed:
    // stroking twelve round-capped spokes cost more than all else of a spinner's frame.
    struct SpinnerLook {
        QPointF centre;  // within the picture's first pixel
        qreal scale = 0, ratio = 0;
        QColor colour;
        bool operator==(const SpinnerLook&) const = default;
    };
    std::array<QImage, 12> spinnerFrames_;
    SpinnerLook spinnerLook_;
    QImage shadowCache_;
    QRectF shadowCacheCapsule_;  // the capsule it was made for, in the window
    QRect shadowCacheArea_;      // the part of the window it covers, before the shadow's offset
};

}  // namespace linuxlayer
