/*
 * Draws a named symbol into a box in a single tint. drawSymbol first has drawThemeIcon look the
 * name up in a table and recolour the theme's pixmap; when that returns false, nothing has been
 * drawn yet and a shape built from painter paths takes its place. The shape functions place their
 * points as fractions of the box, so they scale with it, and use strokeOf to turn lines into areas
 * that can be filled, joined or cut out.
 */
#include "platform/linux/qt/IndicatorSymbols.h"

#include <map>

#include <QIcon>
#include <QPainterPath>
#include <QPixmap>

namespace linuxlayer {

namespace {

// Icon theme names of the same meaning; the raised hand has none.
const std::map<std::string, QString>& themeNames() {
    // Built once and shared: drawThemeIcon compares an iterator from one call with end() from
    // another, which is valid only because both come from this same map.
    static const std::map<std::string, QString> names{
        {"checkmark.circle.fill", QStringLiteral("emblem-ok-symbolic")},
        {"doc.on.clipboard.fill", QStringLiteral("edit-paste-symbolic")},
        {"info.circle", QStringLiteral("dialog-information-symbolic")},
        {"exclamationmark.triangle.fill", QStringLiteral("dialog-warning-symbolic")},
    };
    return names;
}

bool drawThemeIcon(QPainter& painter, const std::string& name, const QRectF& box, const QColor& tint) {
    const auto found = themeNames().find(name);
    if (found == themeNames().end() || !QIcon::hasThemeIcon(found->second)) return false;
    // Asking at the device's pixel ratio keeps the icon sharp: a 16 by 16 box at ratio 2 asks for
    // 32 by 32 pixels. The painter must already be active, since its device is read here.
    const qreal ratio = painter.device()->devicePixelRatioF();
    QPixmap pixmap = QIcon::fromTheme(found->second).pixmap(box.size().toSize(), ratio);
    if (pixmap.isNull()) return false;
    // Symbolic icons are drawn in one colour: keep their shape, give them the tint.
    QPainter tinter(&pixmap);
    // SourceIn scales the tint by the alpha already in the pixmap, so transparent pixels stay
    // transparent although the whole rectangle is filled.
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(pixmap.rect(), tint);
    tinter.end();
    // The theme may supply a smaller icon than asked for, so it is centred by its own size, in
    // logical units to match the box.
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2), pixmap);
    return true;
}

// A shape in the tint with the mark cut out of it, so the capsule shows through as on the
// platform's filled symbols.
void fillWithCutout(QPainter& painter, const QPainterPath& shape, const QPainterPath& mark, const QColor& tint) {
    painter.fillPath(shape.subtracted(mark), tint);
}

// An open line encloses no area of its own; its stroked outline does, and so can be passed to
// fillPath or subtracted from another shape.
QPainterPath strokeOf(const QPainterPath& path, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path);
}

void checkCircle(QPainter& painter, const QRectF& b, const QColor& tint) {
    QPainterPath circle;
    circle.addEllipse(b.adjusted(b.width() * 0.04, b.width() * 0.04, -b.width() * 0.04, -b.width() * 0.04));
    QPainterPath check;
    check.moveTo(b.left() + b.width() * 0.30, b.top() + b.height() * 0.52);
    check.lineTo(b.left() + b.width() * 0.44, b.top() + b.height() * 0.66);
    check.lineTo(b.left() + b.width() * 0.71, b.top() + b.height() * 0.36);
    fillWithCutout(painter, circle, strokeOf(check, b.width() * 0.1), tint);
}

void clipboard(QPainter& painter, const QRectF& b, const QColor& tint) {
    QPainterPath board;
    const QRectF body(b.left() + b.width() * 0.18, b.top() + b.height() * 0.14, b.width() * 0.64, b.height() * 0.80);
    board.addRoundedRect(body, b.width() * 0.10, b.width() * 0.10);
    QPainterPath cut;
    const QRectF clip(b.left() + b.width() * 0.34, b.top() + b.height() * 0.06, b.width() * 0.32, b.height() * 0.16);
    // The hole is the clip grown by 5% of the width on each side. In a box 100 wide the clip spans
    // x 34 to 66 and the hole 29 to 71, so the clip filled in last stands apart from the board by
    // a gap of 5.
    cut.addRoundedRect(clip.adjusted(-b.width() * 0.05, -b.width() * 0.05, b.width() * 0.05, b.width() * 0.05),
                       b.width() * 0.08, b.width() * 0.08);
    for (qreal y : {0.45, 0.60, 0.75}) {
        QPainterPath line;
        line.moveTo(body.left() + body.width() * 0.22, b.top() + b.height() * y);
        line.lineTo(body.right() - body.width() * 0.22, b.top() + b.height() * y);
        cut.addPath(strokeOf(line, b.width() * 0.07));
    }
    fillWithCutout(painter, board, cut, tint);
    QPainterPath clipShape;
    clipShape.addRoundedRect(clip, b.width() * 0.06, b.width() * 0.06);
    painter.fillPath(clipShape, tint);
}

void infoCircle(QPainter& painter, const QRectF& b, const QColor& tint) {
    QPainterPath ring;
    ring.addEllipse(b.adjusted(b.width() * 0.08, b.width() * 0.08, -b.width() * 0.08, -b.width() * 0.08));
    // The stroke straddles the ellipse: in a box 100 wide the radius is 42 and the ring covers 38
    // to 46. Ring, stem and dot don't touch in a square box, so a translucent tint is not laid
    // down twice.
    painter.fillPath(strokeOf(ring, b.width() * 0.08), tint);
    QPainterPath stem;
    stem.moveTo(b.center().x(), b.top() + b.height() * 0.46);
    stem.lineTo(b.center().x(), b.top() + b.height() * 0.72);
    painter.fillPath(strokeOf(stem, b.width() * 0.1), tint);
    QPainterPath dot;
    dot.addEllipse(QPointF(b.center().x(), b.top() + b.height() * 0.31), b.width() * 0.065, b.width() * 0.065);
    painter.fillPath(dot, tint);
}

void warningTriangle(QPainter& painter, const QRectF& b, const QColor& tint) {
    QPainterPath corners;
    corners.moveTo(b.center().x(), b.top() + b.height() * 0.12);
    corners.lineTo(b.right() - b.width() * 0.08, b.bottom() - b.height() * 0.14);
    corners.lineTo(b.left() + b.width() * 0.08, b.bottom() - b.height() * 0.14);
    // Closing the path gives the stroker a third side and a join at the first corner instead of
    // two loose ends.
    corners.closeSubpath();
    // Rounded corners: the triangle with a thick round-joined outline around it.
    QPainterPath triangle = corners.united(strokeOf(corners, b.width() * 0.12));
    QPainterPath mark;
    QPainterPath stem;
    stem.moveTo(b.center().x(), b.top() + b.height() * 0.38);
    stem.lineTo(b.center().x(), b.top() + b.height() * 0.60);
    mark.addPath(strokeOf(stem, b.width() * 0.1));
    mark.addEllipse(QPointF(b.center().x(), b.top() + b.height() * 0.72), b.width() * 0.06, b.width() * 0.06);
    fillWithCutout(painter, triangle, mark, tint);
}

void raisedHand(QPainter& painter, const QRectF& b, const QColor& tint) {
    const qreal w = b.width();
    QPainterPath hand;
    hand.setFillRule(Qt::WindingFill);  // the palm, fingers and thumb overlap: their union, no holes
    hand.addRoundedRect(QRectF(b.left() + w * 0.22, b.top() + w * 0.42, w * 0.56, w * 0.50), w * 0.2, w * 0.2);
    const qreal fingerWidth = w * 0.13;
    const qreal tops[] = {0.16, 0.08, 0.10, 0.20};
    // Each finger is 0.13 wide and starts 0.143 after the last, leaving a gap of 0.013. The last
    // one ends at 0.22 + 0.429 + 0.13 = 0.779, just inside the palm's right edge at 0.78, and the
    // lower ends all lie within the palm.
    for (int i = 0; i < 4; ++i) {
        const qreal left = b.left() + w * 0.22 + i * w * 0.143;
        hand.addRoundedRect(QRectF(left, b.top() + w * tops[i], fingerWidth, w * 0.50), fingerWidth / 2,
                            fingerWidth / 2);
    }
    QPainterPath thumb;
    thumb.moveTo(b.left() + w * 0.26, b.top() + w * 0.70);
    thumb.lineTo(b.left() + w * 0.10, b.top() + w * 0.50);
    hand.addPath(strokeOf(thumb, fingerWidth));
    painter.fillPath(hand.simplified(), tint);
}

}  // namespace

void drawSymbol(QPainter& painter, const std::string& name, const QRectF& box, const QColor& tint) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!drawThemeIcon(painter, name, box, tint)) {
        // A name that matches no branch draws nothing, and the caller is not told.
        if (name == "checkmark.circle.fill")
            checkCircle(painter, box, tint);
        else if (name == "doc.on.clipboard.fill")
            clipboard(painter, box, tint);
        else if (name == "info.circle")
            infoCircle(painter, box, tint);
        else if (name == "exclamationmark.triangle.fill")
            warningTriangle(painter, box, tint);
        else if (name == "hand.raised.fill")
            raisedHand(painter, box, tint);
    }
    painter.restore();
}

}  // namespace linuxlayer
