#include "platform/linux/wayland/LayerShellPanel.h"

#include <linux/input-event-codes.h>
#include <algorithm>
#include <cmath>

#include <wayland-client.h>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
// The generated header names a parameter `namespace`, a word C++ keeps for itself.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace

#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

namespace {

int whole(double length) { return static_cast<int>(std::lround(length)); }

QPointF pointOf(wl_fixed_t x, wl_fixed_t y) { return {wl_fixed_to_double(x), wl_fixed_to_double(y)}; }

// Points per pixel as Qt's own windows have them, so both panels lay the capsule out alike.
qreal pointsPerPixel() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return 72.0 / (screen ? screen->logicalDotsPerInchY() : 96.0);
}

}  // namespace

std::unique_ptr<LayerShellPanel> LayerShellPanel::create(WaylandConnection& wayland) {
    if (!wayland.global(zwlr_layer_shell_v1_interface.name) || !wayland.global(wl_shm_interface.name) ||
        !wayland.global(wl_compositor_interface.name) || !wayland.global(wl_output_interface.name))
        return nullptr;
    auto* compositor = static_cast<wl_compositor*>(wayland.bind(wl_compositor_interface, 4));
    auto* shm = static_cast<wl_shm*>(wayland.bind(wl_shm_interface, 1));
    auto* shell = static_cast<zwlr_layer_shell_v1*>(wayland.bind(zwlr_layer_shell_v1_interface, 4));
    if (!compositor || !shm || !shell) return nullptr;
    return std::unique_ptr<LayerShellPanel>(new LayerShellPanel(wayland, compositor, shm, shell));
}

LayerShellPanel::LayerShellPanel(WaylandConnection& wayland, wl_compositor* compositor, wl_shm* shm,
                                 zwlr_layer_shell_v1* shell)
    : wayland_(wayland), compositor_(compositor), shm_(shm), shell_(shell), outputs_(wayland), buffers_(shm) {
    clock_.start();
    ticks_.setSingleShot(true);
    // A frame that came early would find nothing changed and ask for another at once.
    ticks_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks_, &QTimer::timeout, &context_, [this] {
        changed(canvas_.tick(clock_.elapsed()));
        scheduleTick();
    });

    seat_ = static_cast<wl_seat*>(wayland_.bind(wl_seat_interface, 1));
    if (!seat_) return;
    static const wl_seat_listener seatListener = {
        [](void* data, wl_seat* seat, uint32_t capabilities) {
            auto& panel = *static_cast<LayerShellPanel*>(data);
            if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) || panel.pointer_) return;
            panel.pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(panel.pointer_, &pointerListener(), &panel);
        },
        [](void*, wl_seat*, const char*) {},
    };
    wl_seat_add_listener(seat_, &seatListener, this);
}

// Filled in by name: the listener grows with each libwayland, and we hear only a version-1 pointer.
const wl_pointer_listener& LayerShellPanel::pointerListener() {
    static const wl_pointer_listener listener = [] {
        wl_pointer_listener l{};
        l.enter = [](void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
            auto& panel = *static_cast<LayerShellPanel*>(data);
            if (surface && surface == panel.surface_) panel.pointerAt_ = pointOf(x, y);
        };
        l.leave = [](void* data, wl_pointer*, uint32_t, wl_surface*) {
            auto& panel = *static_cast<LayerShellPanel*>(data);
            // A press that left the panel is no click; the button is drawn up again.
            if (panel.pointerAt_) panel.changed(panel.canvas_.release(QPointF(-1, -1)).first);
            panel.pointerAt_.reset();
        };
        l.motion = [](void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
            auto& panel = *static_cast<LayerShellPanel*>(data);
            if (panel.pointerAt_) panel.pointerAt_ = pointOf(x, y);
        };
        l.button = [](void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
            auto& panel = *static_cast<LayerShellPanel*>(data);
            if (button == BTN_LEFT && panel.pointerAt_) panel.pointerButton(state == WL_POINTER_BUTTON_STATE_PRESSED);
        };
        l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
        return l;
    }();
    return listener;
}

LayerShellPanel::~LayerShellPanel() {
    destroySurface();
    if (pointer_) wl_pointer_destroy(pointer_);
    if (seat_) wl_seat_destroy(seat_);
    zwlr_layer_shell_v1_destroy(shell_);
    wl_compositor_destroy(compositor_);
    wl_shm_destroy(shm_);
}

void LayerShellPanel::pointerButton(bool pressed) {
    if (pressed) {
        changed(canvas_.press(*pointerAt_));
        return;
    }
    const auto [moved, clicked] = canvas_.release(*pointerAt_);
    changed(moved);
    if (clicked && handler_) handler_(*clicked);
}

void LayerShellPanel::createSurface() {
    output_ = outputs_.holding(frame_.center());
    if (!output_) return;
    surface_ = wl_compositor_create_surface(compositor_);
    layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(shell_, surface_, output_->handle,
                                                          ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "dictation-indicator");
    static const zwlr_layer_surface_v1_listener listener = {&LayerShellPanel::configured, &LayerShellPanel::closed};
    zwlr_layer_surface_v1_add_listener(layerSurface_, &listener, this);
    zwlr_layer_surface_v1_set_anchor(layerSurface_,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
    // The frame is in desktop coordinates: other surfaces' reserved edges do not shift it, and it
    // reserves none itself.
    zwlr_layer_surface_v1_set_exclusive_zone(layerSurface_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layerSurface_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    inputArea_.reset();
    applyInputRegion();
    place();
    wholeDamage_ = true;
    // The first commit carries no buffer; the configure that answers it lets us draw.
    wl_surface_commit(surface_);
}

void LayerShellPanel::destroySurface() {
    ticks_.stop();
    if (frameCallback_) wl_callback_destroy(frameCallback_);
    frameCallback_ = nullptr;
    if (layerSurface_) zwlr_layer_surface_v1_destroy(layerSurface_);
    if (surface_) wl_surface_destroy(surface_);
    layerSurface_ = nullptr;
    surface_ = nullptr;
    output_ = nullptr;
    configured_ = false;
    drawPending_ = false;
    pointerAt_.reset();
    canvas_.cancelPress();
}

void LayerShellPanel::place() {
    // A panel larger than its output shows nothing more: it is cut to the output, keeping the
    // frame's centre, as the X11 panel is cut to the desktop.
    const auto* on = output_ ? output_ : outputs_.holding(frame_.center());
    if (!on) return;
    const platform::Rect output = on->frame;
    const auto bounded = [](double length, double most) { return length > 0 ? std::min(length, most) : 0.0; };
    const double width = bounded(frame_.width, output.width);
    const double height = bounded(frame_.height, output.height);
    const QSize size(whole(width), whole(height));
    if (size != size_) {
        size_ = size;
        // The next picture waits for the configure of this size.
        configured_ = false;
        canvas_.resize(size_, pointsPerPixel());
        // The capsule stays centred in the panel, so the clicks it takes move with it.
        applyInputRegion();
        changed(QRegion(QRect(QPoint(), size_)));
    }
    if (!layerSurface_) return;
    const double x = frame_.x + (frame_.width - width) / 2 - output.x;
    const double y = frame_.y + (frame_.height - height) / 2 - output.y;
    // A size of nought would ask the compositor to choose, which only a surface anchored at
    // opposite edges may do.
    zwlr_layer_surface_v1_set_size(layerSurface_, uint32_t(requestedSize().width()),
                                   uint32_t(requestedSize().height()));
    zwlr_layer_surface_v1_set_margin(layerSurface_, whole(y), 0, 0, whole(x));
}

bool LayerShellPanel::applyInputRegion() {
    const QRect area = clickThrough_ ? QRect() : canvas_.layout().capsule.toAlignedRect();
    // Level reports lay the capsule out many times a second; the compositor hears only of changes.
    if (!surface_ || inputArea_ == area) return false;
    inputArea_ = area;
    auto* region = wl_compositor_create_region(compositor_);
    if (!area.isEmpty()) wl_region_add(region, area.x(), area.y(), area.width(), area.height());
    wl_surface_set_input_region(surface_, region);
    wl_region_destroy(region);
    return true;
}

void LayerShellPanel::setFrame(platform::Rect frame) {
    frame_ = frame;
    if (surface_ && outputs_.holding(frame_.center()) != output_) {
        // A layer surface stays on the output it was made for.
        destroySurface();
        createSurface();
        return;
    }
    place();
    if (surface_) wl_surface_commit(surface_);
}

void LayerShellPanel::setClickThrough(bool clickThrough) {
    clickThrough_ = clickThrough;
    if (applyInputRegion() && configured_) wl_surface_commit(surface_);
}

void LayerShellPanel::render(const platform::IndicatorScene& scene) {
    if (const auto area = canvas_.setScene(scene, clock_.elapsed())) {
        applyInputRegion();
        changed(*area);
    }
    scheduleTick();
}

void LayerShellPanel::show() {
    shown_ = true;
    if (!surface_) createSurface();
    scheduleTick();
}

void LayerShellPanel::hide() {
    shown_ = false;
    destroySurface();
}

void LayerShellPanel::changed(const QRegion& area) {
    if (area.isEmpty()) return;
    damage_ += area;
    buffers_.invalidate(area);
    draw();
}

void LayerShellPanel::draw() {
    if (!surface_ || !configured_) return;
    if (frameCallback_) {
        drawPending_ = true;
        return;
    }
    drawPending_ = false;
    const int scale = std::max(1, output_->scale);
    auto* buffer = buffers_.idle(size_, scale);
    if (!buffer) return;
    if (!buffer->stale.isEmpty()) {
        QPainter painter(&buffer->image);
        canvas_.paint(painter, buffer->stale.boundingRect(), true);
    }
    buffer->stale = QRegion();
    if (wholeDamage_) damage_ = QRegion(QRect(QPoint(), size_));
    // In the surface's logical pixels, whatever the buffer's scale.
    for (const QRect& rect : damage_) wl_surface_damage(surface_, rect.x(), rect.y(), rect.width(), rect.height());
    damage_ = QRegion();
    wholeDamage_ = false;
    wl_surface_set_buffer_scale(surface_, scale);
    wl_surface_attach(surface_, buffer->handle, 0, 0);
    buffer->busy = true;
    static const wl_callback_listener frameListener = {&LayerShellPanel::frameDone};
    frameCallback_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frameCallback_, &frameListener, this);
    wl_surface_commit(surface_);
}

void LayerShellPanel::scheduleTick() {
    ticks_.stop();
    if (!shown_) return;
    const qint64 now = clock_.elapsed();
    if (const auto due = canvas_.nextFrame(now)) ticks_.start(static_cast<int>(std::max<qint64>(1, *due - now)));
}

QSize LayerShellPanel::requestedSize() const { return {std::max(1, size_.width()), std::max(1, size_.height())}; }

void LayerShellPanel::configured(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                                 uint32_t height) {
    auto& panel = *static_cast<LayerShellPanel*>(data);
    zwlr_layer_surface_v1_ack_configure(surface, serial);
    // A configure still of an older size is answered by the one of ours that follows it.
    const QSize given{int(width), int(height)};
    panel.configured_ = given == panel.requestedSize();
    if (!panel.configured_) return wl_surface_commit(panel.surface_);
    // Each configure wants a commit; a drawn frame is one.
    panel.wholeDamage_ = true;
    panel.draw();
    if (panel.frameCallback_ && !panel.drawPending_) return;
    wl_surface_commit(panel.surface_);
}

void LayerShellPanel::closed(void* data, zwlr_layer_surface_v1*) {
    // The compositor took the surface away (its output went); the next show makes a new one.
    auto& panel = *static_cast<LayerShellPanel*>(data);
    panel.shown_ = false;
    panel.destroySurface();
}

void LayerShellPanel::frameDone(void* data, wl_callback* callback, uint32_t) {
    auto& panel = *static_cast<LayerShellPanel*>(data);
    wl_callback_destroy(callback);
    panel.frameCallback_ = nullptr;
    if (panel.drawPending_) panel.draw();
}

}  // namespace linuxlayer
