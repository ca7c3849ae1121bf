// The workspace on sway, against a sway of the tests' own: the program of the focused window and
// its name, bringing it back, its end, and the screens with the room their bars leave.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FakeSway.h"
#include "platform/linux/system/ProcessIdentity.h"
#include "platform/linux/wayland/SwayWorkspace.h"

using linuxlayer::SwayIpc;
using linuxlayer::SwayWorkspace;
using nlohmann::json;
using platform::Rect;
namespace swayipc = linuxlayer::swayipc;

namespace {

// Position and size under the keys sway uses, with the arguments in the order of platform::Rect,
// so expected values can be compared by eye.
json rect(double x, double y, double width, double height) {
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// A tree of one output and one workspace holding `tiled` and `floating`.
json treeWith(json tiled, json floating = json::array()) {
    // Floating windows sit in a list of their own beside the tiled ones, so a search for the
    // focused window has to walk both.
    json workspace{{"id", 3},          {"type", "workspace"},       {"name", "1"},
                   {"focused", false}, {"nodes", std::move(tiled)}, {"floating_nodes", std::move(floating)}};
    json output{{"id", 2}, {"type", "output"}, {"name", "HEADLESS-1"}, {"nodes", json::array({workspace})}};
    return {{"id", 1}, {"type", "root"}, {"nodes", json::array({output})}};
}

// A window node with the test's own pid, so a real process with a readable start time stands
// behind it. The fields of `identity` are merged in last and win over the defaults.
json view(int id, bool focused, json identity) {
    json node{{"id", id},
              {"type", "con"},
              {"focused", focused},
              {"pid", ::getpid()},
              {"rect", rect(0, 0, 640, 800)},
              {"nodes", json::array()}};
    node.update(identity);
    return node;
}

// The start time serves as the instance of an application: together with the pid it tells a
// process from a later one that was given the same number.
std::string ownStartTime() { return std::to_string(linuxlayer::ProcessIdentity::of(::getpid())->startTime); }

// An application known by process alone, with no name and no app id, for calls that should need
// nothing more.
platform::Application process(std::int64_t pid, std::string instance) {
    platform::Application app;
    app.pid = pid;
    app.instance = std::move(instance);
    return app;
}

// Each test gets a fresh fake sway, a client on it, and a directory of desktop entries. The
// workspace is optional so that it can be made in SetUp, after the environment and the entries are
// in place.
class SwayWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only our own desktop entries name the programs, not the machine's.
        ::setenv("XDG_DATA_HOME", (data / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (data / "system").c_str(), 1);
        std::filesystem::create_directories(data / "home" / "applications");
        // Left empty: it takes the place of the system-wide directories so that no installed entry
        // can match.
        std::filesystem::create_directories(data / "system");
        entry("org.example.Editor.desktop", "Name=Редактор\nExec=editor %F\n");
        // The file name and the window class differ on purpose: a window of class XTerm must be
        // matched through StartupWMClass, and its app id is then "terminal", the file name without
        // its suffix.
        entry("terminal.desktop", "Name=Терминал\nStartupWMClass=XTerm\nExec=xterm\n");
        // Comes last, so the workspace cannot see the machine's own entries whether it reads them
        // at once or later.
        workspace.emplace(ipc);
    }
    void TearDown() override { std::filesystem::remove_all(data); }

    // Writes a desktop entry under the common header; `lines` must end each key with its own
    // newline.
    void entry(const std::string& file, const std::string& lines) {
        std::ofstream(data / "home" / "applications" / file) << "[Desktop Entry]\nType=Application\n" << lines;
    }

    // The pid in the name keeps test processes running side by side out of each other's files.
    std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("sway-workspace-" + std::to_string(::getpid()));
    // Declared in order of dependence: the workspace uses the client, the client uses the socket,
    // and destruction runs the other way round.
    FakeSway sway;
    SwayIpc ipc{sway.path()};
    std::optional<SwayWorkspace> workspace;
};

}  // namespace

TEST_F(SwayWorkspaceTest, TheFocusedWindowsProgramIsNamedByItsDesktopEntryElseByItsAppId) {
    // An unfocused window that has an entry, listed ahead of the focused one: taking the first
    // window instead of the focused one would give "Редактор".
    const json otherWindow = view(10, false, {{"app_id", "org.example.Editor"}});
    const struct {
        const char* what;
        json tree;
        std::optional<std::string> name, appID;
    } cases[] = {
        {"a Wayland window with an entry", treeWith({view(11, true, {{"app_id", "org.example.Editor"}})}), "Редактор",
         "org.example.Editor"},
        {"a Wayland window without one", treeWith({otherWindow, view(12, true, {{"app_id", "foot"}})}), "foot", "foot"},
        {"a floating X window under Xwayland",
         treeWith({otherWindow},
                  {view(13, true,
                        {{"app_id", nullptr}, {"window_properties", {{"class", "XTerm"}, {"instance", "xterm"}}}})}),
         "Терминал", "terminal"},
        {"a window that says nothing of its program", treeWith({view(14, true, json::object())}), std::nullopt,
         std::nullopt},
    };
    // One workspace serves all rows, so an answer kept from the previous tree would show up as a
    // wrong name in the next.
    for (const auto& c : cases) {
        sway.setReply(swayipc::getTree, c.tree);
        const auto app = workspace->frontmostApplication();
        ASSERT_TRUE(app) << c.what;
        EXPECT_EQ(*app, (platform::Application{::getpid(), ownStartTime(), c.name, c.appID})) << c.what;
    }
}

TEST_F(SwayWorkspaceTest, NothingIsInFrontWhenTheFocusIsOnAnEmptyWorkspaceOrSwayIsGone) {
    auto tree = treeWith(json::array());
    // Path from the root: first output, then its first workspace. Focus on the workspace node
    // itself means no window has it.
    tree["nodes"][0]["nodes"][0]["focused"] = true;
    sway.setReply(swayipc::getTree, tree);
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
    // No event loop runs after this, so the query itself has to cope with the closed connection.
    sway.vanish();
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
}

// The window id comes from the earlier frontmostApplication call, which remembers window 21 for
// this program; activate is given just the application.
TEST_F(SwayWorkspaceTest, ActivationFocusesTheWindowLastSeenInFrontElseAnyOfTheProgramsWindows) {
    sway.setReply(swayipc::getTree, treeWith({view(21, true, {{"app_id", "foot"}})}));
    const auto seen = workspace->frontmostApplication();
    ASSERT_TRUE(seen);
    workspace->activate(*seen);
    sway.refuse("[con_id=21]", "No matching node.");  // that window closed since
    // The fake records refused commands too, so this call leaves two entries: the failed focus by
    // con_id, then the fallback by pid.
    workspace->activate(*seen);
    workspace->activate(process(4242, "7"));  // never seen in front
    workspace->activate({});                  // names nothing
    const auto pid = std::to_string(::getpid());
    // Four commands from four calls: the second activation took two, and the empty application
    // sent none.
    EXPECT_EQ(sway.commands(), (std::vector<std::string>{"[con_id=21] focus", "[con_id=21] focus",
                                                         "[pid=" + pid + "] focus", "[pid=4242] focus"}));
}

TEST_F(SwayWorkspaceTest, AProgramHasEndedWhenItsProcessHasOrItsPidNowNamesAnother) {
    EXPECT_FALSE(workspace->isTerminated(process(::getpid(), ownStartTime())));
    // The pid is alive but its start time is not "1", so the number now belongs to another process
    // and the program asked about counts as ended.
    EXPECT_TRUE(workspace->isTerminated(process(::getpid(), "1")));
}

TEST_F(SwayWorkspaceTest, AProgramWhoseProcessIsUnknownLivesAsLongAsItsWindow) {
    // Starts as an ordinary view; its pid is then replaced so that the window is the sole sign of
    // life.
    auto window = view(21, true, {{"app_id", "foot"}});
    window["pid"] = 4194305;  // above any pid the kernel hands out: no process to watch
    sway.setReply(swayipc::getTree, treeWith({window}));
    const auto seen = workspace->frontmostApplication();
    ASSERT_TRUE(seen);
    EXPECT_FALSE(workspace->isTerminated(*seen));
    // Window 21 leaves the tree, and the same application that was alive a moment ago has now
    // ended.
    sway.setReply(swayipc::getTree, treeWith(json::array()));
    EXPECT_TRUE(workspace->isTerminated(*seen));
    EXPECT_TRUE(workspace->isTerminated({}));  // never seen in front
}

TEST_F(SwayWorkspaceTest, ActiveOutputsAreTheScreensLessTheirBarsAndTheFocusedOneIsMain) {
    // The inactive output must be dropped, and the focused one is placed second so that taking the
    // first as main would fail.
    sway.setReply(swayipc::getOutputs, json::array({
                                           {{"name", "HEADLESS-1"},
                                            {"active", true},
                                            {"focused", false},
                                            {"current_workspace", "1"},
                                            {"rect", rect(0, 0, 1280, 800)}},
                                           {{"name", "HDMI-A-1"}, {"active", false}, {"rect", rect(0, 0, 0, 0)}},
                                           {{"name", "HEADLESS-2"},
                                            {"active", true},
                                            {"focused", true},
                                            {"current_workspace", "5"},
                                            {"rect", rect(1280, 0, 960, 600)}},
                                       }));
    // A bar shows as the difference between the output's rect and that of its current workspace:
    // 800 less 770 leaves 30 at the top of HEADLESS-1. Workspace "2" lies on HEADLESS-2 but is not
    // its current one, so its height of 500 must not be used; "5" gives 570.
    sway.setReply(swayipc::getWorkspaces,
                  json::array({
                      {{"name", "1"}, {"output", "HEADLESS-1"}, {"rect", rect(0, 30, 1280, 770)}},
                      {{"name", "2"}, {"output", "HEADLESS-2"}, {"rect", rect(1280, 0, 960, 500)}},
                      {{"name", "5"}, {"output", "HEADLESS-2"}, {"rect", rect(1280, 0, 960, 570)}},
                  }));
    const std::vector<platform::Screen> expected{
        {"HEADLESS-1", Rect{0, 0, 1280, 800}, Rect{0, 30, 1280, 770}},
        {"HEADLESS-2", Rect{1280, 0, 960, 600}, Rect{1280, 0, 960, 570}},
    };
    EXPECT_EQ(workspace->screens(), expected);
    EXPECT_EQ(workspace->mainScreen(), expected[1]);
    // The middle of the main screen's full area stands in for the pointer: 1280 + 960 / 2 = 1760
    // and 600 / 2 = 300. The area without the bar would give 285.
    EXPECT_EQ(workspace->mouseLocation(), (platform::Point{1760, 300}));
}

// With no screen to take the middle of, the pointer falls back to a default Point instead of
// failing.
TEST_F(SwayWorkspaceTest, WithoutOutputsThereIsNoScreenAndThePointerIsAtTheCorner) {
    sway.setReply(swayipc::getOutputs, json::array());
    EXPECT_EQ(workspace->screens(), std::vector<platform::Screen>{});
    EXPECT_EQ(workspace->mainScreen(), std::nullopt);
    EXPECT_EQ(workspace->mouseLocation(), (platform::Point{}));
}
