// The parts of the Linux layer that need no display or server: desktop entries, process
// identities, the terminal classes, the mapping between device and logical pixels and the
// sound server's refusals.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <pulse/def.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/pulse/PulseCapture.h"
#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/system/ProcessIdentity.h"
#include "platform/linux/x11/ScreenCoordinates.h"
#include "platform/linux/x11/X11PasteKeystroke.h"

namespace fs = std::filesystem;
using linuxlayer::DesktopEntries;
using linuxlayer::ProcessIdentity;

// Lookups here run against real files: the fixture builds a throwaway user and system directory
// per test, each test writes entries into them, and find() is then asked for a window's names and
// executable. Files are written before the lookup they are meant for, and some tests rewrite one
// under a living list to see whether the change is noticed. The later tests need no fixture and
// mostly walk tables of rows, with the row's name or input in the failure message so that a broken
// case can be told from its neighbours.
class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        // Tests within one process share the path, so each relies on TearDown having emptied it.
        root_ = fs::temp_directory_path() / ("entries-" + std::to_string(::getpid()));
        // Creates user() on the way. The kde subdirectory is there for the entry whose id includes
        // its folder.
        fs::create_directories(user() / "kde");
        fs::create_directories(system());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path user() const { return root_ / "user"; }
    fs::path system() const { return root_ / "system"; }
    // The keys land in the main group, followed by an action group with its own Name. A reader
    // that ran on past the main group would pick up "New" as the program's name. The temporary
    // stream truncates an earlier file and closes at the end of the statement, so the next lookup
    // sees the whole text.
    static void write(const fs::path& file, const std::string& keys) {
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << keys << "\n[Desktop Action new]\nName=New\n";
    }
    // The order is precedence: the user directory comes first, so its file wins over a system file
    // with the same id.
    DesktopEntries entries() const { return DesktopEntries({user().string(), system().string()}); }

    fs::path root_;
};

TEST_F(DesktopEntriesTest, StartupWMClassWinsOverTheIdAndTheIdOverTheExecutable) {
    write(system() / "byexec.desktop", "Name=By exec\nExec=/usr/bin/editor %F");
    write(system() / "org.example.Editor.desktop", "Name=By id\nExec=other");
    write(system() / "byclass.desktop", "Name=By class\nStartupWMClass=EditorMain\nExec=third");
    auto list = entries();
    // All three entries could claim this window, one by each argument, so the result shows the
    // ranking and not just a match.
    EXPECT_EQ(list.find("EditorMain", "editor", "editor")->name, "By class");
    // The last part of the dotted id is enough, and case does not count: "editor" finds
    // org.example.Editor.
    EXPECT_EQ(list.find("editor", "x", "none")->id, "org.example.Editor");
    EXPECT_EQ(list.find("Unknown", "unknown", "editor")->name, "By exec");
    EXPECT_FALSE(list.find("Unknown", "unknown", "nothing"));
    // An interpreter's entry runs in a terminal: it does not name the windows of its scripts.
    write(system() / "python3.desktop", "Name=Python\nExec=python3\nTerminal=true");
    EXPECT_FALSE(entries().find("Script.py", "script.py", "python3"));
}

TEST_F(DesktopEntriesTest, AUserEntryShadowsTheSystemOneAndAHiddenOneDeletesIt) {
    write(system() / "org.kde.kate.desktop", "Name=Kate\nStartupWMClass=kate");
    // The folder becomes part of the id, kde-gone, so this entry does not share an id with the
    // system's gone.desktop. The hidden system file therefore deletes its own id and leaves this
    // one to be found by its class.
    write(user() / "kde" / "gone.desktop", "Name=Gone\nStartupWMClass=gone");
    write(system() / "gone.desktop", "Name=Gone too\nStartupWMClass=gone\nHidden=true");
    auto list = entries();
    EXPECT_EQ(list.find("kate", "kate", "")->name, "Kate");
    EXPECT_EQ(list.find("gone", "gone", "")->id, "kde-gone");  // the path below applications/ names it
    write(user() / "org.kde.kate.desktop", "Name=Мой Kate\nStartupWMClass=kate");
    EXPECT_EQ(list.find("kate", "kate", "")->name, "Мой Kate");  // a new file is seen without a restart
    // A hidden user entry deletes the program's entry everywhere.
    write(user() / "org.kde.kate.desktop", "Name=Hidden\nHidden=true");
    // The system file still exists with its class "kate", so an empty result means the hidden user
    // entry took the whole id out rather than merely being skipped.
    EXPECT_FALSE(entries().find("kate", "kate", ""));
}

TEST_F(DesktopEntriesTest, TheNameIsInTheUsersLanguageWhereTheEntryHasIt) {
    write(system() / "editor.desktop", "Name=Editor\nName[ru]=Редактор\nName[pt_BR]=Editor BR\nStartupWMClass=ed");
    // ru_RU has no name of its own and falls back to the language, ru. pt_PT does not borrow from
    // its sibling pt_BR and ends at the plain Name, as do locales without any translation.
    const std::pair<const char*, const char*> rows[] = {
        {"ru_RU", "Редактор"}, {"pt_BR", "Editor BR"}, {"pt_PT", "Editor"}, {"C", "Editor"}, {"", "Editor"}};
    for (const auto& [locale, name] : rows) {
        DesktopEntries list({user().string(), system().string()}, locale);
        EXPECT_EQ(list.find("ed", "ed", "")->name, name) << locale;
    }
}

TEST_F(DesktopEntriesTest, TheExecutableIsTheProgramExecRunsPastEnvAndQuoting) {
    const std::pair<const char*, const char*> rows[] = {
        {"env GDK_BACKEND=x11 /usr/bin/gedit %U", "gedit"},
        {"\"/opt/My Editor/bin/my-editor\" --new-window %F", "my-editor"},
        {"'/opt/quoted/tool'", "tool"},
        {"  spaced   --flag", "spaced"},
    };
    for (const auto& [exec, program] : rows) {
        // Each row overwrites the same file, so a program found can't come from an earlier row's
        // Exec line.
        write(system() / "app.desktop", std::string("Name=App\nExec=") + exec);
        const auto found = entries().find("", "", program);
        EXPECT_TRUE(found && found->id == "app") << exec;
    }
    // A line GLib cannot read spoils the file, as it does for the desktop's menus.
    write(system() / "app.desktop", "Name=App\nExec=broken\nthis line has no key");
    // The Exec line before the bad one is well formed, yet the program is not found: the entry is
    // dropped whole, not read up to the error.
    EXPECT_FALSE(entries().find("", "", "broken"));
}

TEST(ProcessIdentityTest, APidOnlyNamesTheProcessThatHadItThen) {
    const auto self = ProcessIdentity::of(::getpid());
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->isRunning());
    // The same pid with another start time counts as a different process. This is what protects a
    // stored identity when the system hands a pid out again.
    EXPECT_FALSE((ProcessIdentity{self->pid, self->startTime + 1}.isRunning()));

    const pid_t child = ::fork();
    // _exit leaves the child without running the parent's exit handlers or flushing its copied
    // output buffers, which could otherwise print the test's output twice.
    if (child == 0) _exit(0);
    // The child may still be running or already have exited at this point, so the identity may or
    // may not be there and both are accepted below. Until waitpid reaps it, the pid can't pass to
    // another process.
    const auto identity = ProcessIdentity::of(child);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (identity) {
        EXPECT_FALSE(identity->isRunning());
    }
    EXPECT_FALSE(ProcessIdentity::of(child));
    EXPECT_FALSE(ProcessIdentity::of(0));
}

TEST(PasteShortcutTest, ByInstanceOrClassInAnyCase) {
    using Shortcut = linuxlayer::X11PasteKeystroke::Shortcut;
    struct Row {
        const char* instance;
        const char* className;
        Shortcut shortcut;
        const char* name;
    };
    // Either name alone decides: "mylogs" is matched by its class and the wezterm row by its
    // instance. Names are compared whole, so "xtermish" is no xterm and gets Ctrl+V, the answer
    // for everything unlisted.
    const Row rows[] = {
        {"xterm", "XTerm", Shortcut::shiftInsert, "Shift+Insert"},
        {"uxterm", "UXTerm", Shortcut::shiftInsert, "Shift+Insert"},
        {"urxvt", "URxvt", Shortcut::shiftInsert, "Shift+Insert"},
        {"mylogs", "XTerm", Shortcut::shiftInsert, "Shift+Insert"},  // xterm -name mylogs
        {"gnome-terminal-server", "Gnome-terminal", Shortcut::controlShiftV, "Ctrl+Shift+V"},
        {"konsole", "konsole", Shortcut::controlShiftV, "Ctrl+Shift+V"},
        {"Alacritty", "Alacritty", Shortcut::controlShiftV, "Ctrl+Shift+V"},
        {"org.wezfurlong.wezterm", "x", Shortcut::controlShiftV, "Ctrl+Shift+V"},
        {"gedit", "Gedit", Shortcut::controlV, "Ctrl+V"},
        {"xtermish", "Editor", Shortcut::controlV, "Ctrl+V"},
        {"", "", Shortcut::controlV, "Ctrl+V"},
    };
    for (const auto& row : rows) {
        const auto shortcut = linuxlayer::X11PasteKeystroke::shortcutFor(row.instance, row.className);
        EXPECT_EQ(shortcut, row.shortcut) << row.instance << " / " << row.className;
        EXPECT_EQ(linuxlayer::X11PasteKeystroke::nameOf(shortcut), row.name) << row.instance;
    }
}

namespace {

using linuxlayer::ProgramUnits;
using linuxlayer::ScreenScale;
using platform::Rect;
using Kind = ProgramUnits::Kind;

std::string text(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + ")";
}

// Coordinates are floating point, so a tiny tolerance replaces exact equality. Both rectangles are
// printed in full on a mismatch, whichever member differs.
void expectRect(const Rect& actual, const Rect& wanted, const std::string& row) {
    EXPECT_TRUE(std::abs(actual.x - wanted.x) < 1e-9 && std::abs(actual.y - wanted.y) < 1e-9 &&
                std::abs(actual.width - wanted.width) < 1e-9 && std::abs(actual.height - wanted.height) < 1e-9)
        << row << ": " << text(actual) << ", wanted " << text(wanted);
}

// Two 1920x1080 monitors side by side, as Qt has them: each keeps its top-left corner and shrinks
// by its own ratio.
const std::vector<ScreenScale> bothAt2{{{0, 0, 960, 540}, 2}, {{1920, 0, 960, 540}, 2}};
// A screen's corner is the same number in both spaces while its size is divided by the scale. The
// right one covers 1920 to 3840 in device pixels but 1920 to 2880 in logical ones.
const std::vector<ScreenScale> rightAt2{{{0, 0, 1920, 1080}, 1}, {{1920, 0, 960, 540}, 2}};

}  // namespace

TEST(ScreenCoordinatesTest, DevicePixelsMapToLogicalWithTheScreenTheyLieOnAndBack) {
    struct Row {
        const char* name;
        const std::vector<ScreenScale>* screens;
        Rect device;
        Rect logical;
    };
    const std::vector<ScreenScale> none;
    // A position is scaled from its screen's corner, not from the root's: device x 2600 on the
    // right is 1920 + 680 / 2 = 2260. The rectangle at 1900 begins on the left screen, but its
    // centre at 1950 is on the right one, so it becomes 1920 - 20 / 2 = 1910.
    const Row rows[] = {
        {"a point on the primary at 2", &bothAt2, {100, 100, 0, 0}, {50, 50, 0, 0}},
        {"a panel on the right at 2", &bothAt2, {2600, 696, 560, 144}, {2260, 348, 280, 72}},
        {"the right's corner stays", &bothAt2, {1920, 0, 0, 0}, {1920, 0, 0, 0}},
        {"the primary at 1 is as it is", &rightAt2, {1000, 500, 10, 10}, {1000, 500, 10, 10}},
        {"the right at 2 beside a primary at 1", &rightAt2, {3000, 600, 40, 20}, {2460, 300, 20, 10}},
        {"a rectangle goes with its centre", &rightAt2, {1900, 0, 100, 10}, {1910, 0, 50, 5}},
        {"below every screen: the nearest", &rightAt2, {2600, 1200, 0, 0}, {2260, 600, 0, 0}},
        {"without screens nothing changes", &none, {3000, 600, 40, 20}, {3000, 600, 40, 20}},
    };
    for (const auto& row : rows) {
        expectRect(linuxlayer::deviceToLogical(row.device, *row.screens), row.logical, row.name);
        // The way back has to choose the same screen from logical numbers alone. For the
        // straddling rectangle the logical centre is 1935, still on the right.
        expectRect(linuxlayer::logicalToDevice(row.logical, *row.screens), row.device, row.name);
    }
}

TEST(ScreenCoordinatesTest, AProgramsUnitsAreThoseThatPutItsWindowWhereXHasIt) {
    struct Row {
        const char* name;
        const std::vector<ScreenScale>* screens;
        Rect reported;
        // The order matters: the frame comes last, and the check after the match takes it with
        // back().
        std::vector<Rect> actual;  // the window without and with its frame, in device pixels
        std::optional<ProgramUnits> units;
    };
    // Reports may be a pixel off through rounding. The GTK height 253 * 2 gives 506 where X has
    // 505, and Qt's 2101 gives 1920 + 181 * 2 = 2282 where X has 2281. On a screen at 1 device and
    // logical readings agree, so the order of preference decides. An empty report matches nothing,
    // even a window with identical numbers.
    const Row rows[] = {
        {"device pixels, the frame reported",
         &bothAt2,
         {3000, 300, 642, 265},
         {{3001, 320, 640, 240}, {3000, 300, 642, 265}},
         ProgramUnits{Kind::device, 1}},
        {"GTK at window scale 2: the frame in half the pixels from the root's corner",
         &bothAt2,
         {1250, 150, 641, 253},
         {{2501, 320, 1280, 480}, {2500, 300, 1282, 505}},
         ProgramUnits{Kind::scaled, 2}},
        {"Qt's logical pixels on the right: the window itself",
         &bothAt2,
         {2101, 160, 300, 40},
         {{2281, 320, 600, 80}, {2280, 300, 602, 101}},
         ProgramUnits{Kind::logical, 1}},
        {"on a screen at 1, device pixels before logical ones",
         &rightAt2,
         {100, 100, 300, 200},
         {{100, 100, 300, 200}},
         ProgramUnits{Kind::device, 1}},
        {"a window nowhere near", &bothAt2, {10, 10, 100, 100}, {{500, 500, 300, 300}}, std::nullopt},
        {"no window on X", &bothAt2, {10, 10, 100, 100}, {}, std::nullopt},
        {"an empty report", &bothAt2, {10, 10, 0, 0}, {{10, 10, 0, 0}}, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto units = linuxlayer::matchProgramUnits(row.reported, row.actual, *row.screens);
        EXPECT_EQ(units, row.units) << row.name;
        // Testing the expected units as well keeps back() away from the row with no windows,
        // should a match turn up there by mistake.
        if (units && row.units) {
            const auto landed = linuxlayer::programToDevice(row.reported, *units, *row.screens);
            // Qt's row lands with its middle at 2582 against the frame's 2581. The margin leaves
            // room for rounding and for a report that leaves out the frame.
            EXPECT_LE(std::abs(landed.midX() - row.actual.back().midX()), 8) << row.name;
        }
    }
}

// What the recorder tells the user follows from the kind; the server's own words go to the log.
TEST(CaptureRefusalTest, TheServersCodesByWhatTheUserCanDoAboutThem) {
    using Kind = platform::CaptureRefusal::Kind;
    struct Row {
        int code;
        Kind kind;
        const char* serverText;
    };
    // PA_OK in a refusal means no error was ever delivered, so it reads as a timeout, text
    // included. The last row lies beyond the library's codes and stands for one it has no words
    // for.
    const Row rows[] = {{PA_ERR_KILLED, Kind::sourceGone, "Entity killed"},
                        {PA_ERR_NOENTITY, Kind::sourceGone, "No such entity"},
                        {PA_ERR_CONNECTIONREFUSED, Kind::serverGone, "Connection refused"},
                        {PA_ERR_CONNECTIONTERMINATED, Kind::serverGone, "Connection terminated"},
                        {PA_ERR_ACCESS, Kind::accessDenied, "Access denied"},
                        {PA_ERR_TIMEOUT, Kind::timedOut, "Timeout"},
                        {PA_OK, Kind::timedOut, "Timeout"},  // no answer at all
                        {PA_ERR_BUSY, Kind::busy, "Device or resource busy"},
                        {PA_ERR_NOTSUPPORTED, Kind::other, "Not supported"},
                        {PA_ERR_MAX + 7, Kind::other, nullptr}};
    for (const auto& row : rows) {
        const auto refusal = linuxlayer::captureRefusal(row.code);
        EXPECT_EQ(refusal.kind, row.kind) << row.code;
        // A null text in the row means the number itself is expected, as "error " and the code, so
        // that an unknown refusal can still be identified in the log.
        EXPECT_EQ(refusal.serverText, row.serverText ? row.serverText : "error " + std::to_string(row.code));
    }
}
