#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include "platform/IndicatorPanel.h"
#include "platform/linux/qt/IndicatorCanvas.h"

namespace linuxlayer {

// The indicator's window: frameless, outside the window manager's care (so it never takes the
// focus, shows on every workspace and keeps its place), raised above the other windows.
class IndicatorWidget final : public QWidget {
public:
    IndicatorWidget();

    void setScene(const platform::IndicatorScene& scene);
    void setClickThrough(bool clickThrough);
    void onButton(std::function<void(platform::IndicatorButton)> handler) { buttonHandler_ = std::move(handler); }
    // Where the compositor changed since the last show, the window follows.
    void prepareToShow();
    // The buttons now shown, in screen coordinates.
    std::vector<std::pair<platform::IndicatorButton, QRect>> buttonFrames() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();
    void applyInputShape();
    void applyWindowShape();
    void tick();
    // Arms the frame timer for the next animation that needs a frame; none while nothing moves.
    void scheduleFrame(qint64 now);

    IndicatorCanvas canvas_;
    bool clickThrough_ = true;
    std::optional<QRect> inputArea_;                      // as last given to the window
    std::optional<std::pair<bool, QRectF>> windowShape_;  // translucent and capsule, as last cut
    bool translucent_ = false;
    std::function<void(platform::IndicatorButton)> buttonHandler_;

    QTimer frames_{this};
    QElapsedTimer clock_;
};

class QtIndicatorPanel final : public platform::IndicatorPanel {
public:
    void setFrame(platform::Rect frame) override;
    void setClickThrough(bool clickThrough) override;
    void render(const platform::IndicatorScene& scene) override;
    void show() override;
    void hide() override;
    void onButton(std::function<void(platform::IndicatorButton)> handler) override;

    // For tests and tools that look at the panel: the window once the first frame created it,
    // and the buttons now shown, in screen coordinates.
    QWidget* window() const { return widget_.get(); }
    std::vector<std::pair<platform::IndicatorButton, QRect>> buttonFrames() const {
        return widget_ ? widget_->buttonFrames() : std::vector<std::pair<platform::IndicatorButton, QRect>>{};
    }

private:
    IndicatorWidget& widget();

    std::unique_ptr<IndicatorWidget> widget_;
    std::function<void(platform::IndicatorButton)> handler_;
};

}  // namespace linuxlayer
