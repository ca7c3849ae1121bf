// Sway's part of the AT-SPI focus reader, against a sway of the tests' own: the program with the
// focus, where a program's window-relative rectangles lie on the desktop, and sway's windows as
// stand-ins for programs without accessibility.
#include <gtest/gtest.h>

#include "FakeSway.h"
#include "platform/linux/wayland/SwayFocusWindows.h"

using linuxlayer::SwayFocusWindows;
using linuxlayer::SwayIpc;
using linuxlayer::WindowStandIn;
using nlohmann::json;
using platform::Rect;
namespace swayipc = linuxlayer::swayipc;

namespace {

json rect(double x, double y, double width, double height) {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Two tiled windows side by side, each under a title bar of 20 and a border of 2, and a floating
// X window; the focus on `focused`.
json tree(int focused) {
    // `window_rect` is relative to `rect`: of a 640 by 800 tile, borders of 2 and the title bar of
    // 20 leave 636 by 778 at (2, 20).
    const auto window = [focused](int id, int pid, const char* shell, json at) {
        return json{{"id", id},
                    {"type", "con"},
                    {"pid", pid},
                    {"focused", id == focused},
                    {"shell", shell},
                    {"rect", std::move(at)},
                    {"window_rect", rect(2, 20, 636, 778)},
                    {"nodes", json::array()}};
    };
    // Passing 3 as `focused` puts the focus on the workspace itself, while its windows stay in the
    // tree unfocused.
    const json workspace{
        {"id", 3},
        {"type", "workspace"},
        {"focused", focused == 3},
        {"nodes",
         {window(11, 100, "xdg_shell", rect(0, 0, 640, 800)), window(12, 200, "xdg_shell", rect(640, 0, 640, 800))}},
        {"floating_nodes", {window(13, 300, "xwayland", rect(100, 100, 400, 300))}}};
    // One output with one workspace, so the tiled windows are reached through the first node at
    // each level.
    return {{"id", 1}, {"type", "root"}, {"nodes", {{{"id", 2}, {"type", "output"}, {"nodes", {workspace}}}}}};
}

// The order matters: each member uses the one before it, and destruction in reverse keeps the fake
// sway running until its clients are gone.
class SwayFocusWindowsTest : public ::testing::Test {
protected:
    FakeSway sway;
    SwayIpc ipc{sway.path()};
    SwayFocusWindows windows{ipc};
};

}  // namespace

// For process 200 the window starts at 640, its content 2 further right and 20 down, so a caret at
// (30, 40) lands on (672, 60). Size never changes. Without a matching window, or for an X program,
// the rectangle comes back as it was.
TEST_F(SwayFocusWindowsTest, ARectangleMovesByTheCornerOfItsProgramsWindowBelowSwaysDecorations) {
    sway.setReply(swayipc::getTree, tree(12));
    const Rect caret{30, 40, 1, 17};
    const struct {
        const char* what;
        std::optional<std::int64_t> pid;
        Rect expected;
    } cases[] = {
        {"the focused window's", 200, {672, 60, 1, 17}},
        {"another window's", 100, {32, 60, 1, 17}},
        {"an X program's, which knows its place", 300, caret},
        {"a program without a window", 400, caret},
        {"a program unknown", std::nullopt, caret},
    };
    for (const auto& c : cases) EXPECT_EQ(windows.toDesktop(caret, c.pid, Rect{0, 0, 636, 778}), c.expected) << c.what;
}

TEST_F(SwayFocusWindowsTest, TheFocusedWindowTellsItsProgramAndStandsInForItsElement) {
    sway.setReply(swayipc::getTree, tree(12));
    EXPECT_EQ(windows.focusedPid(), 200);
    const auto standIn = windows.focusedStandIn();
    ASSERT_TRUE(standIn);
    // A reference cast throws on any other type, so the test fails here rather than going on with
    // a wrong element. `standIn` owns the object and has to outlive this reference.
    const auto& window = dynamic_cast<const WindowStandIn&>(**standIn);
    EXPECT_TRUE(window.exists());
    // The content without decorations: 640 + 2 across, 0 + 20 down, in the size of `window_rect`.
    EXPECT_EQ(window.frame(), (Rect{642, 20, 636, 778}));
    const auto active = windows.activeStandIn(200);
    ASSERT_TRUE(active);
    EXPECT_TRUE(window.same(dynamic_cast<const WindowStandIn&>(**active)));
    // Process 100 has a window, but not the focused one.
    EXPECT_EQ(windows.activeStandIn(100), std::nullopt);
    window.focus();
    // The window is addressed by its node id 12, not by its process 200. The list holds nothing
    // else, so the queries before it ran no commands.
    EXPECT_EQ(sway.commands(), std::vector<std::string>{"[con_id=12] focus"});

    sway.setReply(swayipc::getTree, tree(11));
    const auto other = windows.focusedStandIn();
    ASSERT_TRUE(other);
    EXPECT_FALSE(window.same(dynamic_cast<const WindowStandIn&>(**other)));
    auto closed = tree(11);
    closed["nodes"][0]["nodes"][0]["nodes"].erase(1);
    sway.setReply(swayipc::getTree, closed);
    EXPECT_FALSE(window.exists());
    EXPECT_EQ(window.frame(), std::nullopt);
}

TEST_F(SwayFocusWindowsTest, AnEmptyWorkspaceWithTheFocusHasNoProgramAndNoStandIn) {
    sway.setReply(swayipc::getTree, tree(3));
    EXPECT_EQ(windows.focusedPid(), std::nullopt);
    EXPECT_EQ(windows.focusedStandIn(), std::nullopt);
    EXPECT_EQ(windows.activeStandIn(100), std::nullopt);
}
