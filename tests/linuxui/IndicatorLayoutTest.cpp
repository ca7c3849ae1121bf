// The indicator's layout with real fonts: line limits, the capsule in the panel, the buttons;
// what drawing a panel larger than the screen may cost; and what the panel redraws, and how
// often, while its capsule moves.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include "IndicatorView.h"
#include "IndicatorWindow.h"
#include "platform/linux/NoDisplayNotice.h"
#include "platform/linux/dbus/RemoteDesktopInjection.h"
#include "platform/linux/qt/IndicatorLayout.h"
#include "platform/linux/qt/IndicatorPainter.h"
#include "platform/linux/qt/QtIndicatorPanel.h"
#include "platform/linux/wayland/FakeInputInjection.h"
#include "platform/linux/wayland/VirtualKeyboardInjection.h"
#include "platform/linux/x11/XTestInjection.h"

namespace {

using linuxlayer::LaidOutItem;
using linuxlayer::SceneLayout;
using Kind = platform::IndicatorItem::Kind;

// Long enough to overflow three lines at the text's width: the ellipsis test rests on that, and
// the capsule, button and timer tests reuse the text as their longest error.
const std::string longError =
    "Не удалось распознать речь: сервер не ответил вовремя, попробуйте ещё раз чуть позже, а если ошибка "
    "повторится — проверьте подключение к сети и настройки распознавания речи на этом компьютере";

// The layout points into its scene, so both are kept together.
struct Laid {
    platform::IndicatorScene scene;
    SceneLayout layout;
};

// Takes the path a real state takes: into the model, from the model to a scene, and from the scene
// to a layout in the panel size the controller gives for the same state and scale. The model is
// gone on return, so callers work with the scene and its layout alone.
Laid layoutOf(const IndicatorState& state, double scale = 1, bool showText = true) {
    IndicatorModel model;
    model.setScale(scale);
    model.setShowText(showText);
    model.setState(state);
    const auto size = IndicatorController::panelSize(state, scale);
    // The scene is put into the struct before it is laid out. A layout made from a temporary scene
    // would point at items that no longer exist.
    Laid laid{IndicatorView::scene(model), {}};
    // Points are pixels here: the same sizes the scene gives.
    laid.layout = linuxlayer::layoutScene(laid.scene, QSizeF(size.width, size.height), 72.0 / 96.0);
    return laid;
}

// Searches depth first and checks an item before its children, so an outer match wins over a
// nested one. The result points into the vector passed in and lives no longer than that; it is
// null when no item has the kind, hence the ASSERT_NE after the calls.
const LaidOutItem* find(const std::vector<LaidOutItem>& items, Kind kind) {
    for (const auto& item : items) {
        if (item.item->kind == kind) return &item;
        if (const auto* inside = find(item.children, kind)) return inside;
    }
    return nullptr;
}

TEST(IndicatorLayout, ALongErrorStopsAtThreeLinesEndingInAnEllipsisWithinItsWidth) {
    // The width limit grows with the scale: 290 at scale 1, 435 at scale 1.5. The line limit stays
    // at three.
    for (double scale : {1.0, 1.5}) {
        const auto laid = layoutOf(IndicatorState::error(longError), scale);
        const auto& layout = laid.layout;
        const auto* text = find(layout.row, Kind::text);
        ASSERT_NE(text, nullptr);
        // An assertion that ends the test here, because back() below needs a list that is not
        // empty.
        ASSERT_EQ(text->lines.size(), 3);
        EXPECT_TRUE(text->lines.back().endsWith(QStringLiteral("…"))) << text->lines.back().toStdString();
        EXPECT_LE(text->frame.width(), 290 * scale);
    }
}

TEST(IndicatorLayout, AShortErrorIsOneLineWithoutAnEllipsis) {
    const auto laid = layoutOf(IndicatorState::error("Нет сети"));
    const auto* text = find(laid.layout.row, Kind::text);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->lines.size(), 1);
    // The whole line is compared, so an added ellipsis would fail here too.
    EXPECT_EQ(text->lines.front(), QStringLiteral("Нет сети"));
}

TEST(IndicatorLayout, ALineFeedInAnErrorStartsANewLine) {
    const auto laid = layoutOf(IndicatorState::error("Первая строка\nвторая"));
    const auto* text = find(laid.layout.row, Kind::text);
    ASSERT_NE(text, nullptr);
    // Both parts would fit on one line by their length, so a second line can come only from the
    // line feed.
    ASSERT_EQ(text->lines.size(), 2);
    EXPECT_EQ(text->lines[1], QStringLiteral("вторая"));
}

// Every backend's reason and either paste shortcut is told whole: no text is cut short.
TEST(IndicatorLayout, TheAccessTextsFitTheirTwoLinesWhole) {
    using namespace linuxlayer;
    // Seven reasons with two shortcuts make 14 layouts. The list is kept by hand: a new reason is
    // checked here only once it is added.
    for (const char* why :
         {kTypingAllowedAgainText, kNoDisplayNotice.text, XTestInjection::kNoXTestNotice.text,
          kNoVirtualKeyboardNotice.text, kNotGrantedNotice.text, RemoteDesktopInjection::kNoSessionNotice.text,
          RemoteDesktopInjection::kConsentNotice.text}) {
        for (const char* shortcut : {"Ctrl+V", "Ctrl+Shift+V"}) {
            IndicatorModel model;
            model.setAccessRefusal(why);
            model.setPasteShortcut(shortcut);
            model.setState(IndicatorState::accessNeeded());
            const auto scene = IndicatorView::scene(model);
            const auto size = IndicatorController::panelSize(model.state(), 1);
            // Done by hand what layoutOf does, because this model also needs the refusal and the
            // shortcut. The last argument is 0.75 points to a pixel, as there.
            const auto layout = linuxlayer::layoutScene(scene, QSizeF(size.width, size.height), 72.0 / 96.0);
            const auto* column = find(layout.row, Kind::column);
            ASSERT_NE(column, nullptr);
            ASSERT_EQ(column->children.size(), 3);
            // The first child must keep to one line; the two below it may take up to two each.
            EXPECT_EQ(column->children[0].lines.size(), 1);
            for (int i : {1, 2}) {
                const auto& lines = column->children[i].lines;
                EXPECT_LE(lines.size(), 2);
                // The lines are joined first, so an ellipsis is found whichever line it ends.
                EXPECT_FALSE(lines.join("").contains(QStringLiteral("…"))) << lines.join(" | ").toStdString();
            }
            EXPECT_LE(column->frame.width(), 300);
        }
    }
}

TEST(IndicatorLayout, TheCapsuleIsCentredInThePanelAndHoldsItsRowInsideThePadding) {
    // States with short, long and stacked content, since the capsule's size follows from its row
    // while its centre must not move.
    for (const auto& state :
         {IndicatorState::listening(), IndicatorState::success(), IndicatorState::notice("Слишком коротко"),
          IndicatorState::error(longError), IndicatorState::accessNeeded()}) {
        const auto size = IndicatorController::panelSize(state, 1);
        const auto laid = layoutOf(state);
        const auto& layout = laid.layout;
        EXPECT_NEAR(layout.capsule.center().x(), size.width / 2, 0.5);
        EXPECT_NEAR(layout.capsule.center().y(), size.height / 2, 0.5);
        EXPECT_LE(layout.capsule.width(), size.width);
        // The padding is 14 at the sides and 9 above and below, each eased by half a pixel for
        // rounding. A capsule of 280 by 72 is thus inset by 13.5 and 8.5, and its items must lie
        // within 253 by 55.
        const QRectF inner = layout.capsule.adjusted(14 - 0.5, 9 - 0.5, -14 + 0.5, -9 + 0.5);
        for (const auto& item : layout.row)
            EXPECT_TRUE(inner.contains(item.frame)) << static_cast<int>(item.item->kind);
    }
}

TEST(IndicatorLayout, AnEmptyHotkeyTitleLeavesTheHintStartingWithItsSpace) {
    IndicatorModel model;
    model.setHotkeyTitle("");
    model.setState(IndicatorState::listening());
    const auto scene = IndicatorView::scene(model);
    const auto layout = linuxlayer::layoutScene(scene, QSizeF(280, 72), 72.0 / 96.0);
    const auto* column = find(layout.row, Kind::column);
    ASSERT_NE(column, nullptr);
    ASSERT_EQ(column->children.size(), 2);
    // The hint is the hotkey's title followed by this text. With no title the leading space stays,
    // neither trimmed by the scene nor dropped by the line breaking.
    EXPECT_EQ(column->children[1].lines, QStringList{QStringLiteral(" — закончить")});
}

// An empty rectangle is one whose width or height is zero or less, so this holds wherever the
// capsule would have been placed.
TEST(IndicatorLayout, HiddenHasNoCapsule) { EXPECT_TRUE(layoutOf(IndicatorState::hidden()).layout.capsule.isEmpty()); }

TEST(IndicatorLayout, ListeningWithoutCaptionsIsTheDotAndTheBarsAlone) {
    const auto laid = layoutOf(IndicatorState::listening(), 1, false);
    const auto& layout = laid.layout;
    ASSERT_EQ(layout.row.size(), 2);
    EXPECT_EQ(layout.row[0].item->kind, Kind::recordingDot);
    EXPECT_EQ(layout.row[1].item->kind, Kind::waveBars);
    // Five bars 3 wide with four gaps of 2.5 between them: 15 + 10 = 25. These values are exact in
    // binary, so plain equality holds.
    EXPECT_EQ(layout.row[1].frame.width(), 5 * 3 + 4 * 2.5);
}

TEST(IndicatorLayout, TheTwoAccessButtonsStackWithoutOverlapping) {
    const auto laid = layoutOf(IndicatorState::accessNeeded());
    const auto& layout = laid.layout;
    // The buttons are children of an item in the row, and find would stop at the first of them, so
    // both are gathered by a loop one level down.
    std::vector<QRectF> buttons;
    for (const auto& item : layout.row)
        for (const auto& child : item.children)
            if (child.item->kind == Kind::button) buttons.push_back(child.frame);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_FALSE(buttons[0].intersects(buttons[1]));
    EXPECT_NEAR(buttons[0].center().x(), buttons[1].center().x(), 0.5);  // a centred column
}

// Memory this process holds in RAM, in KiB, from the kernel's own status text. For "VmRSS:   51200
// kB" the six characters of the label are cut off, and stol skips the blanks, reads 51200 and
// stops before the unit. Without such a line the result is 0.
long residentKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// Handed a frame and a scene far larger than any screen, the panel's window keeps to the desktop
// and its drawing, shadow included, costs what the window holds rather than what was asked for.
TEST(IndicatorPanel, AFrameAndSceneLargerThanTheDesktopCostNoMoreThanTheDesktop) {
    const QSize desktop = QGuiApplication::primaryScreen()->virtualSize();
    linuxlayer::QtIndicatorPanel panel;
    panel.setFrame({-1e6, -1e6, 540e6, 148e6});
    // Setting the frame is enough to create the window; nothing has been rendered or shown yet.
    ASSERT_NE(panel.window(), nullptr);
    EXPECT_LE(panel.window()->width(), desktop.width());
    EXPECT_LE(panel.window()->height(), desktop.height());
    // A window shrunk to nothing would meet both limits above, so its width is checked from below
    // as well.
    EXPECT_GT(panel.window()->width(), 0);

    const auto laid = layoutOf(IndicatorState::accessNeeded(), 40);
    ASSERT_GT(laid.layout.capsule.width() * laid.layout.capsule.height(), 30e6);  // 120 MB of shadow, were it all made
    QImage window(desktop, QImage::Format_ARGB32_Premultiplied);
    // Filling touches every pixel, so the image's own memory is already resident before the first
    // reading and is not counted as a cost of drawing.
    window.fill(Qt::transparent);
    linuxlayer::IndicatorPainter drawer;  // keeps its shadow for the next frame
    const long before = residentKib();
    {
        QPainter painter(&window);
        drawer.paint(painter, laid.scene, laid.layout, {}, true);
    }
    // The limit is 32 MiB, against some 114 MiB for a shadow of 30 million pixels at 4 bytes each.
    // The drawer is still alive here, so what it keeps for the next frame is counted too.
    EXPECT_LT(residentKib() - before, 32 * 1024);
}

// Draws `motion` over the whole window, or only into `area` over what is there.
void draw(linuxlayer::IndicatorPainter& drawer, QImage& window, const Laid& laid,
          const linuxlayer::IndicatorMotion& motion, bool translucent,
          const std::optional<QRegion>& area = std::nullopt) {
    QPainter painter(&window);
    if (area) painter.setClipRegion(*area);
    const QRect bounds = area ? area->boundingRect() : window.rect();
    // Source mode replaces pixels, so the transparent fill erases the old frame. Blended in the
    // usual mode, a transparent fill would change nothing and the new frame would be drawn over
    // the old one. With an area the fill covers its bounding rectangle, but the clip confines it
    // to the region itself.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(bounds, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawer.paint(painter, laid.scene, laid.layout, motion, translucent, QRectF(bounds));
}

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    // Compares byte by byte, which is channel by channel for the four-byte pixels used here. The
    // loops run over the size of the first picture, so the second must be of the same size and
    // format.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = a.constScanLine(y);
        const auto* q = b.constScanLine(y);
        for (qsizetype i = 0; i < a.bytesPerLine(); ++i) largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

// Redrawing only the area that moved, over the previous frame, gives the very pixels of a whole
// new frame; and that area is a small part of the capsule.
TEST(IndicatorMotion, RedrawingOnlyWhatMovedGivesTheWholeFrame) {
    using Motion = linuxlayer::IndicatorMotion;
    using Button = platform::IndicatorButton;
    const std::vector<double> silent{5, 5, 5, 5, 5};
    const std::vector<double> loud{13, 17.8, 21, 17.8, 13};
    struct Case {
        const char* name;
        IndicatorState state;
        double scale;
        // The fields of a motion are, in order, the dot, the bars, the spinner and the pressed
        // button, as the cases below vary them.
        Motion before, after;
    };
    // Shrinking matters as much as growing: when the middle bar falls from 21 to 11, its old ends
    // stay on screen unless the area also covers where it was. The second spinner case drops from
    // 0.95 to 0.01, so the value also goes backwards.
    const std::vector<Case> cases{
        {"dot fading", IndicatorState::listening(), 1, {1, silent, 0, {}}, {0.62, silent, 0, {}}},
        {"bars rising", IndicatorState::listening(), 1, {1, silent, 0, {}}, {1, loud, 0, {}}},
        {"bars falling", IndicatorState::listening(), 1, {1, loud, 0, {}}, {1, {7, 9.5, 11, 9.5, 7}, 0, {}}},
        {"dot and bars at scale 2", IndicatorState::listening(), 2, {0.4, loud, 0, {}}, {0.9, silent, 0, {}}},
        {"spinner stepping", IndicatorState::transcribing(), 1, {1, {}, 0.05, {}}, {1, {}, 0.1, {}}},
        {"spinner at scale 2", IndicatorState::postprocessing(), 2, {1, {}, 0.95, {}}, {1, {}, 0.01, {}}},
        {"button pressed", IndicatorState::accessNeeded(), 1, {1, {}, 0, {}}, {1, {}, 0, Button::openAccessHelp}},
        {"button let go", IndicatorState::error(longError), 1, {1, {}, 0, Button::dismiss}, {1, {}, 0, {}}},
    };
    for (const auto& c : cases) {
        for (bool translucent : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (translucent ? ", translucent" : ", opaque"));
            const auto laid = layoutOf(c.state, c.scale);
            const auto size = IndicatorController::panelSize(c.state, c.scale);
            // New images hold undefined pixels. That does no harm, as the first draw into each has
            // no area and so clears the whole picture.
            QImage window(QSize(int(size.width), int(size.height)), QImage::Format_ARGB32_Premultiplied);
            QImage whole = window;
            linuxlayer::IndicatorPainter drawer;  // keeps the backdrop from frame to frame, as the panel's does
            draw(drawer, window, laid, c.before, translucent);
            const QRegion moved = linuxlayer::movedArea(laid.layout, c.before, c.after);
            // An empty area would pass the size check at the end without having redrawn a thing.
            ASSERT_FALSE(moved.isEmpty());
            draw(drawer, window, laid, c.after, translucent, moved);
            // A drawer with nothing kept from an earlier frame, so a stale backdrop in the first
            // one shows up as a difference.
            linuxlayer::IndicatorPainter fresh;
            draw(fresh, whole, laid, c.after, translucent);
            // A thin outline drawn within a clip may round a unit off from one drawn without.
            EXPECT_LE(largestDifference(window, whole), 1);
            const QRect bounds = moved.boundingRect();
            // Measured by the bounding rectangle, which is also the part the drawer is asked to
            // paint: less than a quarter of the capsule, even where the dot and the bars move
            // together.
            EXPECT_LT(bounds.width() * bounds.height(), laid.layout.capsule.width() * laid.layout.capsule.height() / 4);
        }
    }
}

// Paint events the panel's window gets, by the part they cover.
class PaintLog final : public QObject {
public:
    std::vector<QRect> rects;

protected:
    // Returning false passes the event on, so the window paints as it would without the log.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

// Runs the event loop for the given time. Timers fire and paint events arrive only while events
// are handled, so a plain sleep would show a panel that never moves.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Stops at the scene, at the model's default scale, because the panel's render takes no layout.
platform::IndicatorScene sceneOf(const IndicatorState& state) {
    IndicatorModel model;
    model.setState(state);
    return IndicatorView::scene(model);
}

// True if the object or a descendant at any depth holds a timer. The dispatcher lists timers by
// the exact object they are registered to, so a QTimer child must be asked for itself. A timer
// held outside this tree is not seen.
bool anyTimer(QObject* object) {
    if (!QAbstractEventDispatcher::instance()->registeredTimers(object).isEmpty()) return true;
    const auto children = object->findChildren<QObject*>();
    return std::any_of(children.begin(), children.end(), [](QObject* child) {
        return !QAbstractEventDispatcher::instance()->registeredTimers(child).isEmpty();
    });
}

// A moving capsule is drawn again only where it moves and no oftener than its animations need:
// the dot at 20 frames a second, the spinner at 12. A slow machine draws fewer frames, never more.
TEST(IndicatorPanel, AMovingCapsuleRepaintsOnlyWhatMovesAtThePaceItNeeds) {
    struct Case {
        IndicatorState state;
        std::size_t mostFramesASecond;
    };
    // The limits are half as much again as the intended pace, 30 for 20 and 18 for 12, which
    // leaves room for uneven timing.
    for (const auto& c : {Case{IndicatorState::listening(), 30}, Case{IndicatorState::transcribing(), 18}}) {
        SCOPED_TRACE(c.state.kind() == IndicatorState::Kind::listening ? "listening" : "transcribing");
        linuxlayer::QtIndicatorPanel panel;
        panel.setFrame({100, 100, 280, 72});
        panel.render(sceneOf(c.state));
        panel.show();
        // Declared after the panel and so destroyed before it; Qt takes a destroyed filter off the
        // objects it watched.
        PaintLog log;
        panel.window()->installEventFilter(&log);
        runFor(200);  // the first, whole frame
        // The first frame covers the whole window and would break the area limit below.
        log.rects.clear();
        runFor(1000);
        // A panel that had stopped moving would pass both limits, so at least one frame must come.
        EXPECT_GE(log.rects.size(), 1u);
        EXPECT_LE(log.rects.size(), c.mostFramesASecond);
        // For a window of 280 by 72, or 20160 pixels, each repaint must stay under 2520.
        const QSize window = panel.window()->size();
        for (const auto& rect : log.rects)
            EXPECT_LT(rect.width() * rect.height(), window.width() * window.height() / 8);
    }
}

// Where nothing moves, nothing ticks: the panel holds no timer once it shows a still state or
// nothing, after it showed a moving one.
TEST(IndicatorPanel, AStillCapsuleRunsNoTimer) {
    const std::vector<std::pair<const char*, IndicatorState>> still{
        {"success", IndicatorState::success()},
        {"successCopied", IndicatorState::successCopied()},
        {"notice", IndicatorState::notice("Слишком короткая запись")},
        {"error", IndicatorState::error(longError)},
        {"accessNeeded", IndicatorState::accessNeeded()},
        {"hidden", IndicatorState::hidden()},
    };
    for (const auto& [name, state] : still) {
        // Each still state follows each moving one on a new panel, since the dot and the spinner
        // run at different paces and the timer of either must stop.
        for (const auto& before : {IndicatorState::listening(), IndicatorState::transcribing()}) {
            SCOPED_TRACE(name);
            linuxlayer::QtIndicatorPanel panel;
            panel.setFrame({100, 100, 480, 120});
            panel.render(sceneOf(before));
            panel.show();
            runFor(100);
            ASSERT_TRUE(anyTimer(panel.window()));  // the probe sees the frame timer
            panel.render(sceneOf(state));
            runFor(100);
            EXPECT_FALSE(anyTimer(panel.window()));
            // Set moving again before hiding, so that the missing timer afterwards is the work of
            // hide and not of a still scene.
            panel.render(sceneOf(before));
            panel.hide();
            runFor(50);
            EXPECT_FALSE(anyTimer(panel.window())) << "hidden";
        }
    }
}

}  // namespace

// The tests need their own main because fonts, images on screen and event loops require a
// QApplication that outlives them all.
int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    // The offscreen one needs no display, and this call overrides a value set outside.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
