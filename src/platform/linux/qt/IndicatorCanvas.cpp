#include "platform/linux/qt/IndicatorCanvas.h"

#include <algorithm>
#include <cmath>

namespace linuxlayer {

namespace {

using Kind = platform::IndicatorItem::Kind;

constexpr qint64 pulseMs = 700;  // each way
constexpr qint64 barsMs = 80;
// Each animation gets the frames it needs and no more: the bars' short ease takes 40 frames a
// second, the dot's slow throb looks smooth at 20, and the spinner changes only when its lead
// spoke moves on, twelve times a second.
constexpr qint64 barsFrameMs = 25;
// A level that moves the bars by less than this is not drawn: in silence the reports keep
// coming with levels that differ in the last digits.
constexpr double barsUnseenChange = 0.05;
constexpr qint64 dotFrameMs = 50;
constexpr qint64 spinnerTurnMs = 1000;
constexpr qint64 spinnerSteps = 12;

const platform::IndicatorItem* findItem(const platform::IndicatorScene& scene, Kind kind) {
    const auto it =
        std::find_if(scene.row.begin(), scene.row.end(), [kind](const auto& item) { return item.kind == kind; });
    return it == scene.row.end() ? nullptr : &*it;
}

// The platform's ease-in-out and ease-out curves, close enough for a throb and a bar.
qreal easeInOut(qreal u) { return u * u * (3 - 2 * u); }
qreal easeOut(qreal u) { return 1 - (1 - u) * (1 - u); }

// The same scene but for the level bars' heights.
bool sameButLevel(platform::IndicatorScene a, platform::IndicatorScene b) {
    for (auto* scene : {&a, &b})
        for (auto& item : scene->row)
            if (item.kind == Kind::waveBars) item.barHeights.assign(item.barHeights.size(), 0);
    return a == b;
}

bool unseenChange(const std::vector<double>& shown, const std::vector<double>& next) {
    return shown.size() == next.size() && std::equal(shown.begin(), shown.end(), next.begin(), [](double a, double b) {
               return std::abs(a - b) < barsUnseenChange;
           });
}

void collectButtons(const std::vector<LaidOutItem>& items, std::vector<const LaidOutItem*>& out) {
    for (const auto& laid : items) {
        if (laid.item->kind == Kind::button) out.push_back(&laid);
        collectButtons(laid.children, out);
    }
}

}  // namespace

std::optional<QRegion> IndicatorCanvas::setScene(const platform::IndicatorScene& scene, qint64 now) {
    if (scene == scene_) return std::nullopt;
    const auto* settled = findItem(scene, Kind::waveBars);
    if (settled && barsSince_ < 0 && sameButLevel(scene_, scene) &&
        unseenChange(motion_.barHeights, settled->barHeights))
        return std::nullopt;
    const bool hadDot = findItem(scene_, Kind::recordingDot) != nullptr;
    if (!findItem(scene, Kind::recordingDot))
        dotSince_ = -1;
    else if (!hadDot)
        dotSince_ = dotDue_ = now;

    const auto* oldBars = findItem(scene_, Kind::waveBars);
    const auto* newBars = findItem(scene, Kind::waveBars);
    if (newBars && oldBars && oldBars->barHeights.size() == newBars->barHeights.size() &&
        motion_.barHeights.size() == newBars->barHeights.size()) {
        barsFrom_ = motion_.barHeights;
        barsSince_ = now;
    } else {
        motion_.barHeights = newBars ? newBars->barHeights : std::vector<double>{};
        barsSince_ = -1;
    }
    // A new level alone leaves all but the bars where they were, unless the capsule follows
    // the bars' height; the rest of the panel is not drawn again.
    const bool levelOnly = sameButLevel(scene_, scene);
    const QRectF capsule = layout_.capsule;
    scene_ = scene;
    layout_ = layoutScene(scene_, size_, pointsPerPixel_);
    const QRegion moved = moveTo(motionAt(now));
    if (levelOnly && layout_.capsule == capsule) return moved;
    return QRegion(QRect(QPoint(), size_));
}

void IndicatorCanvas::resize(QSize size, qreal pointsPerPixel) {
    if (size == size_ && pointsPerPixel == pointsPerPixel_) return;
    size_ = size;
    pointsPerPixel_ = pointsPerPixel;
    layout_ = layoutScene(scene_, size_, pointsPerPixel_);
}

IndicatorMotion IndicatorCanvas::motionAt(qint64 now) {
    IndicatorMotion next = motion_;
    if (dotSince_ < 0) {
        next.dotOpacity = 1;
    } else if (now >= dotDue_ - (barsSince_ >= 0 ? barsFrameMs / 2 : 0)) {
        // While the bars ease, the dot takes the bars' frame nearest its own instead of one more.
        const qint64 phase = (now - dotSince_) % (2 * pulseMs);
        const qreal way = phase < pulseMs ? qreal(phase) / pulseMs : qreal(2 * pulseMs - phase) / pulseMs;
        next.dotOpacity = 1 - 0.65 * easeInOut(way);
        dotDue_ = now + dotFrameMs;
    }
    if (barsSince_ >= 0) {
        const auto* bars = findItem(scene_, Kind::waveBars);
        const qreal progress = std::min<qreal>(1, qreal(now - barsSince_) / barsMs);
        next.barHeights.resize(bars->barHeights.size());
        for (std::size_t i = 0; i < bars->barHeights.size(); ++i)
            next.barHeights[i] = barsFrom_[i] + (bars->barHeights[i] - barsFrom_[i]) * easeOut(progress);
        if (progress >= 1) barsSince_ = -1;
    }
    next.spinnerTurn = qreal(now % spinnerTurnMs) / spinnerTurnMs;
    return next;
}

QRegion IndicatorCanvas::moveTo(const IndicatorMotion& next) {
    QRegion moved = movedArea(layout_, motion_, next);
    motion_ = next;
    return moved;
}

QRegion IndicatorCanvas::tick(qint64 now) { return moveTo(motionAt(now)); }

std::optional<qint64> IndicatorCanvas::nextFrame(qint64 now) const {
    std::optional<qint64> due;
    const auto atMost = [&due](qint64 at) { due = std::min(due.value_or(at), at); };
    if (barsSince_ >= 0)
        atMost(now + barsFrameMs);
    else if (dotSince_ >= 0)
        atMost(dotDue_);
    if (findItem(scene_, Kind::spinner)) {
        // The spinner's step: its lead spoke moves on at each twelfth of a turn.
        const qint64 step = (now % spinnerTurnMs) * spinnerSteps / spinnerTurnMs + 1;
        atMost(now - now % spinnerTurnMs + (step * spinnerTurnMs + spinnerSteps - 1) / spinnerSteps);
    }
    return due;
}

void IndicatorCanvas::paint(QPainter& painter, const QRect& area, bool translucent) {
    // Only the part that changed is drawn: the painter is clipped to it, and the painter skips
    // what lies wholly outside.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.paint(painter, scene_, layout_, motion_, translucent, QRectF(area));
}

std::optional<platform::IndicatorButton> IndicatorCanvas::buttonAt(QPointF point) const {
    for (const auto& [button, frame] : buttonFrames())
        if (frame.contains(point)) return button;
    return std::nullopt;
}

std::vector<std::pair<platform::IndicatorButton, QRectF>> IndicatorCanvas::buttonFrames() const {
    std::vector<const LaidOutItem*> buttons;
    collectButtons(layout_.row, buttons);
    std::vector<std::pair<platform::IndicatorButton, QRectF>> frames;
    frames.reserve(buttons.size());
    for (const auto* laid : buttons) frames.emplace_back(laid->item->button, laid->frame);
    return frames;
}

QRegion IndicatorCanvas::press(QPointF point) {
    IndicatorMotion next = motion_;
    next.pressed = buttonAt(point);
    return moveTo(next);
}

std::pair<QRegion, std::optional<platform::IndicatorButton>> IndicatorCanvas::release(QPointF point) {
    const auto pressed = motion_.pressed;
    IndicatorMotion next = motion_;
    next.pressed.reset();
    const QRegion moved = moveTo(next);
    return {moved, pressed && buttonAt(point) == pressed ? pressed : std::nullopt};
}

}  // namespace linuxlayer
