// KWin's windows as its window management tells of them, event by event in the order KWin sends
// them: which window is active while the focus moves and windows close, a program's window, and
// where a window's surface lies inside the frame KWin reports.
#include <gtest/gtest.h>

#include "platform/linux/wayland/PlasmaFocusWindows.h"
#include "platform/linux/wayland/PlasmaWindowModel.h"

using linuxlayer::PlasmaWindowModel;
using platform::Point;
using platform::Rect;

namespace {

constexpr auto kActive = PlasmaWindowModel::kActive;
constexpr std::uint32_t kCloseable = 1U << 8;  // one of the flags KWin sets on every window

// A window as KWin announces one: its facts, then the end of its initial state.
void announce(PlasmaWindowModel& model, const std::string& uuid, std::int64_t pid, std::uint32_t state,
              const Rect& frame = {0, 0, 400, 120}) {
    model.mapped(uuid);
    model.titleChanged(uuid, "title of " + uuid);
    model.appIdChanged(uuid, "org.example." + uuid);
    model.stateChanged(uuid, state | kCloseable);
    model.geometryChanged(uuid, frame);
    model.pidChanged(uuid, pid);
    model.initialState(uuid);
}

std::int64_t activePid(const PlasmaWindowModel& model) {
    const auto* window = model.active();
    return window ? window->pid : 0;
}

}  // namespace

TEST(PlasmaWindowModelTest, AWindowCountsOnceKWinHasToldAllAboutIt) {
    PlasmaWindowModel model;
    model.mapped("a");
    model.stateChanged("a", kActive);
    EXPECT_EQ(model.active(), nullptr) << "its pid may not have come yet";
    model.pidChanged("a", 100);
    model.initialState("a");
    EXPECT_EQ(activePid(model), 100);
    EXPECT_EQ(model.activeUuid(), "a");
}

TEST(PlasmaWindowModelTest, TheWindowLatestToGainTheFocusIsActiveWhicheverWindowKWinTellsOfFirst) {
    PlasmaWindowModel model;
    announce(model, "a", 100, kActive);
    announce(model, "b", 200, 0);

    // The new one first, the old one's loss after.
    model.stateChanged("b", kActive | kCloseable);
    EXPECT_EQ(activePid(model), 200);
    model.stateChanged("a", kCloseable);
    EXPECT_EQ(activePid(model), 200);

    // The old one's loss first: nothing is active in between.
    model.stateChanged("b", kCloseable);
    EXPECT_EQ(model.active(), nullptr);
    model.stateChanged("a", kActive | kCloseable);
    EXPECT_EQ(activePid(model), 100);

    // Another flag changing on the active window leaves it active.
    model.stateChanged("a", kActive);
    EXPECT_EQ(activePid(model), 100);
}

TEST(PlasmaWindowModelTest, AClosedWindowIsGoneAndTheProgramKeepsItsOtherWindow) {
    PlasmaWindowModel model;
    announce(model, "a1", 100, 0, {0, 0, 300, 200});
    announce(model, "a2", 100, kActive, {500, 300, 400, 120});
    announce(model, "b", 200, 0);
    std::string uuid;
    ASSERT_NE(model.ofProcess(100, &uuid), nullptr);
    EXPECT_EQ(uuid, "a2") << "the one it had active";

    model.unmapped("a2");
    EXPECT_EQ(model.active(), nullptr);
    EXPECT_EQ(model.find("a2"), nullptr);
    // Events KWin sent before it saw our goodbye do not bring the window back.
    model.stateChanged("a2", kActive);
    model.geometryChanged("a2", {1, 2, 3, 4});
    EXPECT_EQ(model.find("a2"), nullptr);
    EXPECT_EQ(model.active(), nullptr);

    const auto* left = model.ofProcess(100, &uuid);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(uuid, "a1");
    EXPECT_EQ(left->frame, (Rect{0, 0, 300, 200}));
    EXPECT_EQ(model.ofProcess(300), nullptr);
    EXPECT_EQ(model.ofProcess(0), nullptr);
}

TEST(PlasmaWindowModelTest, AProgramsWindowIsTheOneItHadActiveLastInItsLatestPlace) {
    PlasmaWindowModel model;
    announce(model, "a1", 100, kActive);
    announce(model, "a2", 100, 0);
    model.stateChanged("a2", kActive);
    model.stateChanged("a1", 0);
    model.stateChanged("a2", 0);  // another program took the focus
    model.geometryChanged("a2", {500, 300, 400, 120});
    std::string uuid;
    const auto* window = model.ofProcess(100, &uuid);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(uuid, "a2");
    EXPECT_EQ(window->frame, (Rect{500, 300, 400, 120}));
    EXPECT_EQ(window->title, "title of a2");
}

TEST(PlasmaWindowModelTest, ASurfaceLiesInItsFrameBelowTheTitleBarOrInsideItsShadows) {
    const Rect frame{500, 300, 408, 154};
    const struct {
        const char* what;
        std::optional<Rect> surface;
        Point corner;
    } cases[] = {
        {"no size reported", std::nullopt, {500, 300}},
        {"no decoration", Rect{0, 0, 408, 154}, {500, 300}},
        {"borders of 4 and a title bar of 30", Rect{0, 0, 400, 120}, {504, 330}},
        {"client-side shadows of 10", Rect{0, 0, 428, 174}, {490, 290}},
    };
    for (const auto& c : cases) {
        const auto corner = linuxlayer::surfaceCorner(frame, c.surface);
        EXPECT_EQ(corner.x, c.corner.x) << c.what;
        EXPECT_EQ(corner.y, c.corner.y) << c.what;
    }
}
