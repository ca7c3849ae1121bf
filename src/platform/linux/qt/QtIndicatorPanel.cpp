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
    const qint64 now = clock_.elapsed();
    canvas_.resize(size(), 72.0 / logicalDpiY());
    const auto changed = canvas_.setScene(scene, now);
    if (!changed) return;
    applyWindowShape();
    applyInputShape();
    update(*changed);
    scheduleFrame(now);
}

void IndicatorWidget::tick() {
    const qint64 now = clock_.elapsed();
    update(canvas_.tick(now));
    scheduleFrame(now);
}

void IndicatorWidget::scheduleFrame(qint64 now) {
    frames_.stop();
    if (!isVisible()) return;
    if (const auto due = canvas_.nextFrame(now)) frames_.start(static_cast<int>(std::max<qint64>(1, *due - now)));
}

void IndicatorWidget::relayout() {
    canvas_.resize(size(), 72.0 / logicalDpiY());
    applyWindowShape();
    applyInputShape();
}

void IndicatorWidget::applyWindowShape() {
    // Level reports redo the layout many times a second; the window is cut again only when its
    // shape changes.
    const std::pair<bool, QRectF> shape{translucent_, canvas_.layout().capsule};
    if (windowShape_ == shape) return;
    windowShape_ = shape;
    if (translucent_) {
        clearMask();
        return;
    }
    // Without a compositor the window is cut to the capsule; with nothing to show, to a single
    // pixel, since an empty mask would mean no cut at all.
    if (canvas_.layout().capsule.isEmpty()) {
        setMask(QRegion(0, 0, 1, 1));
        return;
    }
    QPainterPath path;
    path.addRoundedRect(canvas_.layout().capsule, canvas_.layout().capsule.height() / 2,
                        canvas_.layout().capsule.height() / 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void IndicatorWidget::applyInputShape() {
    if (!windowHandle()) return;
    const QRect area = clickThrough_ ? QRect() : canvas_.layout().capsule.toAlignedRect();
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
    QPainter painter(this);
    canvas_.paint(painter, event->rect(), translucent_);
}

void IndicatorWidget::resizeEvent(QResizeEvent*) { relayout(); }

void IndicatorWidget::showEvent(QShowEvent*) {
    inputArea_.reset();  // the native window may be new
    applyInputShape();
    scheduleFrame(clock_.elapsed());
}

void IndicatorWidget::hideEvent(QHideEvent*) {
    frames_.stop();
    canvas_.cancelPress();
}

std::vector<std::pair<platform::IndicatorButton, QRect>> IndicatorWidget::buttonFrames() const {
    std::vector<std::pair<platform::IndicatorButton, QRect>> frames;
    for (const auto& [button, frame] : canvas_.buttonFrames()) {
        const QRect local = frame.toAlignedRect();
        frames.emplace_back(button, QRect(mapToGlobal(local.topLeft()), local.size()));
    }
    return frames;
}

void IndicatorWidget::mousePressEvent(QMouseEvent* event) { update(canvas_.press(event->position())); }

void IndicatorWidget::mouseReleaseEvent(QMouseEvent* event) {
    const auto [moved, clicked] = canvas_.release(event->position());
    update(moved);
    if (clicked && buttonHandler_) buttonHandler_(*clicked);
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
