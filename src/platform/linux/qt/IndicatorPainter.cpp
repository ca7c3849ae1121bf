/*
 * Draws a laid-out scene and works out which pixels differ between two states of its animations.
 * Painting takes a fresh palette, copies a prepared backdrop and then draws the items over it,
 * going down into columns. The search for changes walks the same tree and uses the same helpers
 * for bar heights and the spinner's step, so what is reported as changed matches what is drawn.
 * Backdrop, shadow and spinner pictures are kept between calls, each beside a record of what it
 * was made for.
 */
#include "platform/linux/qt/IndicatorPainter.h"

#include <cmath>

#include <QApplication>
#include <QPainterPath>
#include <QtMath>

#include "platform/linux/qt/IndicatorSymbols.h"

namespace linuxlayer {

namespace {

using Kind = platform::IndicatorItem::Kind;

// With half the height as radius, the ends of a wide rectangle become half circles.
QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    const qreal radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Three box blurs in a row come close to a Gaussian of the given radius.
void blur(QImage& image, int radius) {
    // `box` is the reach to each side, at least 1. A radius of 12 gives 6, so each pass averages
    // 13 pixels and three passes spread by 18, which is the margin of 1.5 radii that shadow()
    // leaves.
    const int box = std::max(1, radius / 2);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line;
    auto pass = [&](bool horizontal) {
        const int length = horizontal ? w : h;
        const int lines = horizontal ? h : w;
        line.resize(static_cast<std::size_t>(length));
        for (int l = 0; l < lines; ++l) {
            // Only the fourth byte of a pixel is blurred, its alpha on little-endian machines.
            // That is enough for a black shape: its premultiplied colour bytes are zero and stay
            // valid at any alpha.
            auto pixel = [&](int i) -> uchar& {
                return horizontal ? image.scanLine(l)[i * 4 + 3] : image.scanLine(i)[l * 4 + 3];
            };
            // The averages are written over the pixels they come from, so the sums must read from
            // this copy.
            for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = pixel(i);
            int sum = 0;
            // Fills the window for the first pixel. Places outside the line repeat its end pixel,
            // so a shape cut off by the picture's edge does not fade there. The line must hold at
            // least one pixel.
            for (int i = -box; i <= box; ++i) sum += line[static_cast<std::size_t>(std::clamp(i, 0, length - 1))];
            for (int i = 0; i < length; ++i) {
                pixel(i) = static_cast<uchar>(sum / (2 * box + 1));
                // Slides the window instead of summing it anew, so the cost does not grow with the
                // radius. With a box of 2 at i = 5 it covers 3 to 7; adding 8 and dropping 3 makes
                // it 4 to 8.
                sum += line[static_cast<std::size_t>(std::min(i + box + 1, length - 1))];
                sum -= line[static_cast<std::size_t>(std::max(i - box, 0))];
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

// QPainter places text at a point by its baseline, while frames are known by their top; the ascent
// is the distance between.
qreal textBaseline(const QFont& font) { return QFontMetricsF(font).ascent(); }

// The spinner's spokes run from `spokeInner` to `spokeOuter` from its centre, before its scale.
constexpr qreal spokeInner = 3.6;
// With half the stroke's width for the round cap, a spoke reaches 7.8 from the centre at scale 1,
// just inside the layout's box of 16.
constexpr qreal spokeOuter = 7;
constexpr qreal spokeWidth = 1.6;
// Antialiasing reaches a pixel past a shape's edge.
constexpr qreal softEdge = 1;

QRectF barRect(const LaidOutItem& laid, std::size_t index, qreal height) {
    const auto& it = *laid.item;
    // Bars stand on the frame's middle and grow equally up and down. At width 3 and spacing 2, the
    // bar at index 2 starts 10 from the left.
    const qreal x = laid.frame.left() + static_cast<qreal>(index) * (it.barWidth + it.barSpacing);
    return {x, laid.frame.center().y() - height / 2, it.barWidth, height};
}

// The bars as drawn at these heights; the scene's own while none are given for them.
const std::vector<double>& shownHeights(const LaidOutItem& laid, const IndicatorMotion& motion) {
    // The count alone decides, so heights left from a scene with another number of bars are passed
    // over. The result refers into one of the arguments and must not outlive it.
    return motion.barHeights.size() == laid.item->barHeights.size() ? motion.barHeights : laid.item->barHeights;
}

QRectF barsArea(const LaidOutItem& laid, const IndicatorMotion& motion) {
    QRectF area;
    const auto& heights = shownHeights(laid, motion);
    // The union starts from a null rectangle, which QRectF ignores, so the origin is not drawn
    // into the area.
    for (std::size_t i = 0; i < heights.size(); ++i) area |= barRect(laid, i, heights[i]);
    return area;
}

QRectF spinnerArea(const LaidOutItem& laid) {
    // Measured from the spokes, because a scale can carry them past the frame: at 2 they span 31.2
    // while the frame stays 16 wide.
    const qreal reach = (spokeOuter + spokeWidth / 2) * laid.item->spinnerScale;
    return {laid.frame.center() - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)};
}

void addMoved(QRegion& region, const std::vector<LaidOutItem>& items, const IndicatorMotion& before,
              const IndicatorMotion& after) {
    const auto add = [&region](const QRectF& rect) {
        // Rounds outward after padding: an edge pair of 10.4 and 20.2 becomes 9 and 22. Empty
        // rectangles are left out first, since padding would give them a size.
        if (!rect.isEmpty()) region |= rect.adjusted(-softEdge, -softEdge, softEdge, softEdge).toAlignedRect();
    };
    for (const auto& laid : items) {
        switch (laid.item->kind) {
            case Kind::recordingDot:
                if (before.dotOpacity != after.dotOpacity) add(laid.frame);
                break;
            case Kind::waveBars:
                if (shownHeights(laid, before) != shownHeights(laid, after)) {
                    // The old area counts too, or the tips of shrinking bars would stay on the
                    // screen.
                    add(barsArea(laid, before));
                    add(barsArea(laid, after));
                }
                break;
            case Kind::spinner:
                // Compares steps, not turns: going from 0.50 to 0.55 stays on step 6 and repaints
                // nothing.
                if (spinnerLead(before.spinnerTurn) != spinnerLead(after.spinnerTurn)) add(spinnerArea(laid));
                break;
            case Kind::button:
                // Asks for this button alone whether its state changed. When the press passes from
                // one button to another, both are added and the rest are left out.
                if ((before.pressed == laid.item->button) != (after.pressed == laid.item->button)) add(laid.frame);
                break;
            case Kind::column: addMoved(region, laid.children, before, after); break;
            case Kind::symbol:
            case Kind::text: break;
        }
    }
}

}  // namespace

// 0.5 gives 6, and a full turn of 1 wraps to 0. The turn must not be negative, because spinner()
// uses the result as an array index.
int spinnerLead(qreal turn) { return static_cast<int>(turn * 12) % 12; }

QRegion movedArea(const SceneLayout& layout, const IndicatorMotion& before, const IndicatorMotion& after) {
    QRegion region;
    addMoved(region, layout.row, before, after);
    return region;
}

// Reads palette_, which paint() sets before anything is drawn.
QColor IndicatorPainter::tint(platform::IndicatorTint which) const {
    const QColor primary = palette_.color(QPalette::WindowText);
    switch (which) {
        case platform::IndicatorTint::primary: return primary;
        case platform::IndicatorTint::secondary: {
            QColor dimmed = primary;
            dimmed.setAlphaF(0.55f);
            return dimmed;
        }
        case platform::IndicatorTint::accent: return palette_.color(QPalette::Highlight);
        case platform::IndicatorTint::red: return QColor(0xff, 0x3b, 0x30);
        case platform::IndicatorTint::green: return QColor(0x28, 0xcd, 0x41);
        case platform::IndicatorTint::blue: return QColor(0x00, 0x7a, 0xff);
        case platform::IndicatorTint::yellow: return QColor(0xff, 0xcc, 0x00);
        case platform::IndicatorTint::orange: return QColor(0xff, 0x95, 0x00);
    }
    return primary;
}

void IndicatorPainter::paint(QPainter& painter, const platform::IndicatorScene& scene, const SceneLayout& layout,
                             const IndicatorMotion& motion, bool translucent, std::optional<QRectF> area) {
    // Taken at each paint so that a changed theme shows at once. The helpers below read this copy,
    // so it must come first.
    palette_ = QApplication::palette();
    if (layout.capsule.isEmpty()) return;
    const QRectF drawn = area.value_or(QRectF(painter.window()));
    const QRect window = painter.window();
    QColor background = palette_.color(QPalette::Base);
    if (!translucent) {
        // Nothing blends here: the window's shape cuts the capsule out, and the capsule's soft
        // edge must fade into its own colour, not into transparent black.
        painter.fillRect(window, background);
    }
    // The capsule's backdrop stays while its content moves: it is drawn once, and each frame
    // copies the part it needs.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Room for the blurred shadow, with its downward offset added at the bottom only: a radius of
    // 12 and an offset of 4 give 18 around and 22 below. Without blending there is no shadow and
    // no such margin.
    const int margin = translucent ? static_cast<int>(std::ceil(scene.shadowRadius * 1.5)) : 0;
    const QRect covered = layout.capsule.adjusted(-margin, -margin, margin, margin + std::ceil(scene.shadowOffsetDown))
                              .toAlignedRect()
                              .intersected(window);
    // Whatever the backdrop's drawing reads must be in this key, or a change to it would keep
    // showing the old picture. The comparison is defaulted, so a field added to the struct is
    // compared too.
    const Backdrop key{layout.capsule,
                       covered,
                       window,
                       translucent,
                       ratio,
                       background,
                       palette_.color(QPalette::WindowText),
                       scene.borderWidth,
                       scene.borderOpacity,
                       scene.shadowOpacity,
                       scene.shadowRadius,
                       scene.shadowOffsetDown};
    if (backdrop_.isNull() || backdropKey_ != key) {
        // Sized in device pixels, so it stays sharp on dense screens: 200 by 60 at a ratio of 2
        // makes 400 by 120. With the ratio set, drawing still uses window units.
        backdrop_ = QImage((QSizeF(covered.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        backdrop_.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so it must be filled before anything is blended
        // onto it.
        backdrop_.fill(translucent ? QColor(Qt::transparent) : background);
        QPainter drawing(&backdrop_);
        // Lets the drawing below use window coordinates although the picture starts at the covered
        // part's corner.
        drawing.translate(-covered.topLeft());
        drawing.setRenderHint(QPainter::Antialiasing);
        if (translucent) {
            // A thin, see-through backdrop that the compositor blends with what lies below.
            shadow(drawing, scene, layout.capsule, window);
            QColor seeThrough = background;
            seeThrough.setAlphaF(0.86f);
            drawing.fillPath(capsulePath(layout.capsule), seeThrough);
        }
        QColor border = palette_.color(QPalette::WindowText);
        border.setAlphaF(static_cast<float>(scene.borderOpacity));
        drawing.setPen(QPen(border, scene.borderWidth));
        drawing.setBrush(Qt::NoBrush);
        // A pen straddles its path, so moving the path in by half the width keeps the border
        // inside the capsule.
        const qreal inset = scene.borderWidth / 2;
        drawing.drawPath(capsulePath(layout.capsule.adjusted(inset, inset, -inset, -inset)));
        drawing.end();
        backdropKey_ = key;
    }
    // The source rectangle is in the picture's own pixels: with the covered part starting at 10,
    // the copy at 30 and a ratio of 2, it starts at 40.
    const QRectF copied = QRectF(covered).intersected(drawn);
    if (!copied.isEmpty())
        painter.drawImage(copied, backdrop_,
                          QRectF((copied.topLeft() - QPointF(covered.topLeft())) * ratio, copied.size() * ratio));
    painter.setRenderHint(QPainter::Antialiasing);
    for (const auto& laid : layout.row) item(painter, laid, motion, drawn);
}

// Draws the capsule's blurred silhouette, made once for a given place and kept. Opacity is applied
// when the picture is drawn, so changing it needs no new blur.
void IndicatorPainter::shadow(QPainter& painter, const platform::IndicatorScene& scene, const QRectF& capsule,
                              const QRect& window) {
    const int margin = static_cast<int>(std::ceil(scene.shadowRadius * 1.5));
    // Only the part of the shadow that falls into the window is made, so a capsule larger than
    // its window costs no more than the window.
    const QRect area =
        capsule.adjusted(-margin, -margin, margin, margin)
            .toAlignedRect()
            .intersected(window.adjusted(-margin, -margin - qCeil(scene.shadowOffsetDown), margin, margin));
    // Also keeps blur() from getting a picture without pixels.
    if (area.isEmpty()) return;
    if (shadowCache_.isNull() || shadowCacheCapsule_ != capsule || shadowCacheArea_ != area) {
        shadowCache_ = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        shadowCache_.fill(Qt::transparent);
        QPainter shape(&shadowCache_);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.fillPath(capsulePath(capsule.translated(-area.topLeft())), Qt::black);
        // The painter must be finished before blur() writes to the pixels directly.
        shape.end();
        blur(shadowCache_, static_cast<int>(scene.shadowRadius));
        shadowCacheCapsule_ = capsule;
        shadowCacheArea_ = area;
    }
    // Without save and restore, the shadow's opacity would carry over to the capsule's fill and
    // border.
    painter.save();
    painter.setOpacity(scene.shadowOpacity);
    painter.drawImage(QPointF(area.topLeft()) + QPointF(0, scene.shadowOffsetDown), shadowCache_);
    painter.restore();
}

void IndicatorPainter::spinner(QPainter& painter, const LaidOutItem& laid, int lead) {
    const auto& it = *laid.item;
    // The picture starts on a whole pixel and holds the spinner at the same fraction of a pixel
    // as in the window, so copying it gives the pixels that drawing the spokes there would.
    const QRect box = spinnerArea(laid).adjusted(-softEdge, -softEdge, softEdge, softEdge).toAlignedRect();
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The centre is kept relative to the picture, so a spinner moved by whole pixels keeps its
    // frames. A centre at 50.3 with scale 1 puts the box at 41 and the stored centre at 9.3.
    const SpinnerLook look{laid.frame.center() - QPointF(box.topLeft()), it.spinnerScale, ratio,
                           palette_.color(QPalette::WindowText)};
    // All twelve frames share one look, so a change drops them together; each is drawn again when
    // its step comes up.
    if (look != spinnerLook_) {
        spinnerFrames_ = {};
        spinnerLook_ = look;
    }
    QImage& picture = spinnerFrames_[static_cast<std::size_t>(lead)];
    if (picture.isNull()) {
        picture = QImage((QSizeF(box.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter drawing(&picture);
        drawing.setRenderHint(QPainter::Antialiasing);
        // Twelve spokes fading behind the leading one, as the platform's small spinner.
        drawing.translate(look.centre);
        // Scaling after the move leaves the centre in unscaled units and enlarges only the spokes
        // and their stroke.
        drawing.scale(it.spinnerScale, it.spinnerScale);
        QColor spoke = look.colour;
        for (int i = 0; i < 12; ++i) {
            // Counts steps behind the leading spoke; adding 12 keeps it from going negative. With
            // a lead of 3, spoke 3 has age 0 and alpha 0.85, while spoke 4 has age 11 and alpha
            // 0.19.
            const int age = (lead - i + 12) % 12;
            spoke.setAlphaF(static_cast<float>(0.85 - 0.06 * age));
            drawing.setPen(QPen(spoke, spokeWidth, Qt::SolidLine, Qt::RoundCap));
            // Angles start at the top and run clockwise, as y grows downward: spoke 3 is at 90
            // degrees and points right.
            const qreal angle = i * 30.0 * M_PI / 180.0;
            drawing.drawLine(QPointF(std::sin(angle) * spokeInner, -std::cos(angle) * spokeInner),
                             QPointF(std::sin(angle) * spokeOuter, -std::cos(angle) * spokeOuter));
        }
    }
    painter.drawImage(QPointF(box.topLeft()), picture);
}

void IndicatorPainter::item(QPainter& painter, const LaidOutItem& laid, const IndicatorMotion& motion,
                            const QRectF& area) {
    const auto& it = *laid.item;
    const QRectF& f = laid.frame;
    // Texts, symbols and buttons stay inside their boxes; one that misses the area being drawn
    // costs nothing. A glyph may reach a little past its line's box.
    const bool boxed = it.kind == Kind::text || it.kind == Kind::symbol || it.kind == Kind::button;
    // Columns are not tested themselves; each child is tested on its own when its turn comes.
    if (boxed && !f.adjusted(-4, -4, 4, 4).intersects(area)) return;
    switch (it.kind) {
        case Kind::recordingDot: {
            // The dot's opacity must not reach the items drawn after it.
            painter.save();
            painter.setOpacity(motion.dotOpacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint(platform::IndicatorTint::red));
            painter.drawEllipse(f);
            painter.restore();
            break;
        }
        case Kind::waveBars: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint(platform::IndicatorTint::accent));
            const auto& heights = shownHeights(laid, motion);
            for (std::size_t i = 0; i < heights.size(); ++i)
                painter.drawRoundedRect(barRect(laid, i, heights[i]), it.barCornerRadius, it.barCornerRadius);
            break;
        }
        case Kind::spinner: spinner(painter, laid, spinnerLead(motion.spinnerTurn)); break;
        case Kind::symbol: drawSymbol(painter, it.text, f, tint(it.tint)); break;
        case Kind::text: {
            painter.setFont(laid.font);
            painter.setPen(tint(it.tint));
            // Starts at the first line's baseline and then steps by the height the layout used, so
            // the lines fill exactly the box measured for them.
            qreal y = f.top() + textBaseline(laid.font);
            for (const auto& line : laid.lines) {
                painter.drawText(QPointF(f.left(), y), line);
                y += laid.lineHeight;
            }
            break;
        }
        case Kind::button: {
            const bool prominent = it.buttonStyle == platform::IndicatorButtonStyle::prominent;
            QColor fill = prominent ? tint(platform::IndicatorTint::accent) : palette_.color(QPalette::Button);
            if (motion.pressed == it.button) fill = fill.darker(118);
            QColor edge = palette_.color(QPalette::WindowText);
            // A prominent button gets a fully transparent edge, so both styles share the same
            // drawing and geometry.
            edge.setAlphaF(prominent ? 0.0f : 0.22f);
            painter.setPen(QPen(edge, 0.5));
            painter.setBrush(fill);
            // A quarter pixel is half the pen's width, so the edge stays within the frame that
            // addMoved() reports for a press.
            painter.drawRoundedRect(f.adjusted(0.25, 0.25, -0.25, -0.25), 5, 5);
            painter.setFont(laid.font);
            painter.setPen(prominent ? palette_.color(QPalette::HighlightedText)
                                     : palette_.color(QPalette::ButtonText));
            // value(0) gives an empty string when there is no title line, where indexing would be
            // invalid.
            painter.drawText(f, Qt::AlignCenter, laid.lines.value(0));
            break;
        }
        case Kind::column:
            for (const auto& child : laid.children) item(painter, child, motion, area);
            break;
    }
}

}  // namespace linuxlayer
