#include "platform/linux/qt/QtIndicatorPanel.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "platform/linux/x11/X11PanelSupport.h"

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

IndicatorWidget::IndicatorWidget()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Диктовка"));
    frames_.setSingleShot(true);
    // A frame that came early would find nothing changed and ask for another at once.
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, [this] { tick(); });
    clock_.start();
}

void IndicatorWidget::setScene(const platform::IndicatorScene& scene) {
    if (scene == scene_) return;
    const auto* settled = findItem(scene, Kind::waveBars);
    if (settled && barsSince_ < 0 && sameButLevel(scene_, scene) &&
        unseenChange(motion_.barHeights, settled->barHeights))
        return;
    const qint64 now = clock_.elapsed();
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
    // the bars' height; the rest of the window is not drawn again.
    const bool levelOnly = sameButLevel(scene_, scene);
    const QRectF capsule = layout_.capsule;
    const IndicatorMotion shown = motion_;
    scene_ = scene;
    relayout();
    motion_ = motionAt(now);
    if (levelOnly && layout_.capsule == capsule)
        update(movedArea(layout_, shown, motion_));
    else
        update();
    scheduleFrame(now);
}

IndicatorMotion IndicatorWidget::motionAt(qint64 now) {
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

void IndicatorWidget::tick() {
    const qint64 now = clock_.elapsed();
    const IndicatorMotion next = motionAt(now);
    update(movedArea(layout_, motion_, next));
    motion_ = next;
    scheduleFrame(now);
}

void IndicatorWidget::scheduleFrame(qint64 now) {
    frames_.stop();
    if (!isVisible()) return;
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
    if (due) frames_.start(static_cast<int>(std::max<qint64>(1, *due - now)));
}

void IndicatorWidget::relayout() {
    layout_ = layoutScene(scene_, size(), 72.0 / logicalDpiY());
    applyWindowShape();
    applyInputShape();
}

void IndicatorWidget::applyWindowShape() {
    // Level reports redo the layout many times a second; the window is cut again only when its
    // shape changes.
    const std::pair<bool, QRectF> shape{translucent_, layout_.capsule};
    if (windowShape_ == shape) return;
    windowShape_ = shape;
    if (translucent_) {
        clearMask();
        return;
    }
    // Without a compositor the window is cut to the capsule; with nothing to show, to a single
    // pixel, since an empty mask would mean no cut at all.
    if (layout_.capsule.isEmpty()) {
        setMask(QRegion(0, 0, 1, 1));
        return;
    }
    QPainterPath path;
    path.addRoundedRect(layout_.capsule, layout_.capsule.height() / 2, layout_.capsule.height() / 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void IndicatorWidget::applyInputShape() {
    if (!windowHandle()) return;
    const QRect area = clickThrough_ ? QRect() : layout_.capsule.toAlignedRect();
    // Level reports redo the layout many times a second; the server hears only of changes.
    if (inputArea_ == area) return;
    inputArea_ = area;
    x11panel::setInputArea(windowHandle(), area);
}

void IndicatorWidget::setClickThrough(bool clickThrough) {
    clickThrough_ = clickThrough;
    applyInputShape();
}

void IndicatorWidget::prepareToShow() {
    translucent_ = x11panel::compositorRunning();
    relayout();
}

void IndicatorWidget::paintEvent(QPaintEvent* event) {
    // Only the part that changed is drawn: the painter is clipped to it, and the painter skips
    // what lies wholly outside.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(event->rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.paint(painter, scene_, layout_, motion_, translucent_, QRectF(event->rect()));
}

void IndicatorWidget::resizeEvent(QResizeEvent*) { relayout(); }

void IndicatorWidget::showEvent(QShowEvent*) {
    inputArea_.reset();  // the native window may be new
    applyInputShape();
    scheduleFrame(clock_.elapsed());
}

void IndicatorWidget::hideEvent(QHideEvent*) {
    frames_.stop();
    motion_.pressed.reset();
}

std::optional<platform::IndicatorButton> IndicatorWidget::buttonAt(QPointF point) const {
    std::vector<const LaidOutItem*> buttons;
    collectButtons(layout_.row, buttons);
    for (const auto* laid : buttons)
        if (laid->frame.contains(point)) return laid->item->button;
    return std::nullopt;
}

std::vector<std::pair<platform::IndicatorButton, QRect>> IndicatorWidget::buttonFrames() const {
    std::vector<const LaidOutItem*> buttons;
    collectButtons(layout_.row, buttons);
    std::vector<std::pair<platform::IndicatorButton, QRect>> frames;
    for (const auto* laid : buttons) {
        const QRect local = laid->frame.toAlignedRect();
        frames.emplace_back(laid->item->button, QRect(mapToGlobal(local.topLeft()), local.size()));
    }
    return frames;
}

void IndicatorWidget::mousePressEvent(QMouseEvent* event) {
    IndicatorMotion next = motion_;
    next.pressed = buttonAt(event->position());
    update(movedArea(layout_, motion_, next));
    motion_ = next;
}

void IndicatorWidget::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = motion_.pressed;
    IndicatorMotion next = motion_;
    next.pressed.reset();
    update(movedArea(layout_, motion_, next));
    motion_ = next;
    if (pressed && buttonAt(event->position()) == pressed && buttonHandler_) buttonHandler_(*pressed);
}

IndicatorWidget& QtIndicatorPanel::widget() {
    if (!widget_) {
        widget_ = std::make_unique<IndicatorWidget>();
        widget_->onButton(handler_);
    }
    return *widget_;
}

void QtIndicatorPanel::setFrame(platform::Rect frame) {
    // The frame is in Qt's own coordinates, logical pixels of the virtual desktop; Qt maps them
    // to the device pixels of the screen they land on.
    const QScreen* primary = QGuiApplication::primaryScreen();
    // A window larger than all screens together shows nothing more, yet its backing store would
    // cost its full size: it is cut to the desktop, keeping the frame's centre.
    const QSize desktop = primary ? primary->virtualSize() : QSize(0, 0);
    const auto bounded = [](double length, int most) { return length > 0 ? std::min(length, double(most)) : 0.0; };
    const double width = bounded(frame.width, desktop.width());
    const double height = bounded(frame.height, desktop.height());
    const double x = frame.x + (frame.width - width) / 2;
    const double y = frame.y + (frame.height - height) / 2;
    const auto whole = [](double length) { return static_cast<int>(std::lround(length)); };
    widget().setGeometry(whole(x), whole(y), whole(width), whole(height));
}

void QtIndicatorPanel::setClickThrough(bool clickThrough) { widget().setClickThrough(clickThrough); }

void QtIndicatorPanel::render(const platform::IndicatorScene& scene) { widget().setScene(scene); }

void QtIndicatorPanel::show() {
    auto& w = widget();
    w.prepareToShow();
    w.show();
    w.raise();
}

void QtIndicatorPanel::hide() {
    if (widget_) widget_->hide();
}

void QtIndicatorPanel::onButton(std::function<void(platform::IndicatorButton)> handler) {
    handler_ = std::move(handler);
    if (widget_) widget_->onButton(handler_);
}

}  // namespace linuxlayer
