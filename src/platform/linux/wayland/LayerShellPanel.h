#pragma once
// The indicator's panel on a compositor with the layer shell (wlroots', KWin): a surface of our
// own connection on the overlay layer, anchored at the output's top-left corner with margins that
// put it where the frame says, taking no keyboard and moving nothing aside. It draws with the X11
// panel's canvas into shared-memory buffers, and only on the compositor's frame callbacks.
#include <functional>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "platform/IndicatorPanel.h"
#include "platform/linux/qt/IndicatorCanvas.h"
#include "platform/linux/wayland/ShmBuffers.h"
#include "platform/linux/wayland/WaylandOutputs.h"

struct wl_callback;
struct wl_compositor;
struct wl_pointer;
struct wl_pointer_listener;
struct wl_seat;
struct wl_shm;
struct wl_surface;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;

namespace linuxlayer {

class WaylandConnection;

class LayerShellPanel final : public platform::IndicatorPanel {
public:
    // Nothing when the compositor has no layer shell, shared memory or output.
    static std::unique_ptr<LayerShellPanel> create(WaylandConnection& wayland);
    ~LayerShellPanel() override;
    LayerShellPanel(const LayerShellPanel&) = delete;
    LayerShellPanel& operator=(const LayerShellPanel&) = delete;

    void setFrame(platform::Rect frame) override;
    void setClickThrough(bool clickThrough) override;
    void render(const platform::IndicatorScene& scene) override;
    void show() override;
    void hide() override;
    void onButton(std::function<void(platform::IndicatorButton)> handler) override { handler_ = std::move(handler); }

private:
    LayerShellPanel(WaylandConnection& wayland, wl_compositor* compositor, wl_shm* shm, zwlr_layer_shell_v1* shell);

    void createSurface();
    void destroySurface();
    // Size and margins from the frame, on the output the surface was made for.
    void place();
    // The size asked of the compositor.
    QSize requestedSize() const;
    // True when the region changed, to take effect at the next commit.
    bool applyInputRegion();
    void changed(const QRegion& area);
    // Draws now when the compositor is ready for a frame, else at its next frame callback.
    void draw();
    void scheduleTick();

    static void configured(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                           uint32_t height);
    static void closed(void* data, zwlr_layer_surface_v1* surface);
    static void frameDone(void* data, wl_callback* callback, uint32_t time);
    void pointerButton(bool pressed);
    static const wl_pointer_listener& pointerListener();

    WaylandConnection& wayland_;
    wl_compositor* compositor_;
    wl_shm* shm_;
    zwlr_layer_shell_v1* shell_;
    WaylandOutputs outputs_;
    ShmBuffers buffers_;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;

    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layerSurface_ = nullptr;
    const WaylandOutputs::Output* output_ = nullptr;  // the one the surface is on
    bool configured_ = false;
    wl_callback* frameCallback_ = nullptr;  // at most one outstanding
    bool drawPending_ = false;
    bool wholeDamage_ = false;  // a new surface or configure: the compositor has no picture of ours
    QRegion damage_;            // changed since the last commit

    platform::Rect frame_;
    QSize size_;
    bool shown_ = false;
    bool clickThrough_ = true;
    std::optional<QRect> inputArea_;  // as last given to the surface
    std::optional<QPointF> pointerAt_;

    IndicatorCanvas canvas_;
    QElapsedTimer clock_;
    QObject context_;
    QTimer ticks_;  // armed only while something moves
    std::function<void(platform::IndicatorButton)> handler_;
};

}  // namespace linuxlayer
