/*
 * Paints the tray icon for a given state at six pixel sizes and gathers the results in one QIcon,
 * from which Qt picks a fitting size. Each drawing function takes the side length and places
 * everything as a fraction of it, setting its own pen and brush.
 */
#include "platform/linux/qt/TrayImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace linuxlayer {

namespace {

const QColor recordRed(0xff, 0x3b, 0x30);

void microphone(QPainter& p, qreal s, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.08, s * 0.28, s * 0.52), s * 0.14, s * 0.14);
    QPen stroke(ink, s * 0.08, Qt::SolidLine, Qt::RoundCap);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: starting
    // at 180 and sweeping 180 gives the lower half.
    p.drawArc(QRectF(s * 0.24, s * 0.22, s * 0.52, s * 0.52), 180 * 16, 180 * 16);
    p.drawLine(QPointF(s * 0.5, s * 0.74), QPointF(s * 0.5, s * 0.88));
    p.drawLine(QPointF(s * 0.36, s * 0.9), QPointF(s * 0.64, s * 0.9));
}

void recordCircle(QPainter& p, qreal s) {
    p.setPen(QPen(recordRed, s * 0.08));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
    p.setPen(Qt::NoPen);
    p.setBrush(recordRed);
    p.drawEllipse(QRectF(s * 0.3, s * 0.3, s * 0.4, s * 0.4));
}

void waveform(QPainter& p, qreal s, const QColor& ink) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal heights[] = {0.3, 0.6, 0.84, 0.5, 0.7, 0.36, 0.18};
    const qreal width = s * 0.08;
    for (int i = 0; i < 7; ++i) {
        // Bars are centred vertically: at side 100 the tallest is 84 high and starts at 8.
        const qreal h = s * heights[i];
        p.drawRoundedRect(QRectF(s * 0.14 + i * s * 0.11 - width / 2, (s - h) / 2, width, h), width / 2, width / 2);
    }
}

}  // namespace

QIcon trayImage(platform::TrayImage icon, const QColor& ink) {
    QIcon result;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        // A new pixmap's content is undefined, so it must be cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        switch (icon) {
            case platform::TrayImage::idle: microphone(p, side, ink); break;
            case platform::TrayImage::recording: recordCircle(p, side); break;
            case platform::TrayImage::processing: waveform(p, side, ink); break;
        }
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

}  // namespace linuxlayer
