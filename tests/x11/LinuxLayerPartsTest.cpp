// The parts of the Linux layer that need no display or server: desktop entries, process
// identities, the terminal classes and the sound server's refusals.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <pulse/def.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/DesktopEntries.h"
#include "platform/linux/ProcessIdentity.h"
#include "platform/linux/PulseCapture.h"
#include "platform/linux/X11PasteKeystroke.h"

namespace fs = std::filesystem;
using linuxlayer::DesktopEntries;
using linuxlayer::ProcessIdentity;

class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("entries-" + std::to_string(::getpid()));
        fs::create_directories(user() / "kde");
        fs::create_directories(system());
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path user() const { return root_ / "user"; }
    fs::path system() const { return root_ / "system"; }
    static void write(const fs::path& file, const std::string& keys) {
        std::ofstream(file) << "[Desktop Entry]\nType=Application\n" << keys << "\n[Desktop Action new]\nName=New\n";
    }
    DesktopEntries entries() const { return DesktopEntries({user().string(), system().string()}); }

    fs::path root_;
};

TEST_F(DesktopEntriesTest, StartupWMClassWinsOverTheIdAndTheIdOverTheExecutable) {
    write(system() / "byexec.desktop", "Name=By exec\nExec=/usr/bin/editor %F");
    write(system() / "org.example.Editor.desktop", "Name=By id\nExec=other");
    write(system() / "byclass.desktop", "Name=By class\nStartupWMClass=EditorMain\nExec=third");
    auto list = entries();
    EXPECT_EQ(list.find("EditorMain", "editor", "editor")->name, "By class");
    EXPECT_EQ(list.find("editor", "x", "none")->id, "org.example.Editor");
    EXPECT_EQ(list.find("Unknown", "unknown", "editor")->name, "By exec");
    EXPECT_FALSE(list.find("Unknown", "unknown", "nothing"));
    // An interpreter's entry runs in a terminal: it does not name the windows of its scripts.
    write(system() / "python3.desktop", "Name=Python\nExec=python3\nTerminal=true");
    EXPECT_FALSE(entries().find("Script.py", "script.py", "python3"));
}

TEST_F(DesktopEntriesTest, AUserEntryShadowsTheSystemOneAndAHiddenOneDeletesIt) {
    write(system() / "org.kde.kate.desktop", "Name=Kate\nStartupWMClass=kate");
    write(user() / "kde" / "gone.desktop", "Name=Gone\nStartupWMClass=gone");
    write(system() / "gone.desktop", "Name=Gone too\nStartupWMClass=gone\nHidden=true");
    auto list = entries();
    EXPECT_EQ(list.find("kate", "kate", "")->name, "Kate");
    EXPECT_EQ(list.find("gone", "gone", "")->id, "kde-gone");  // the path below applications/ names it
    write(user() / "org.kde.kate.desktop", "Name=Мой Kate\nStartupWMClass=kate");
    EXPECT_EQ(list.find("kate", "kate", "")->name, "Мой Kate");  // a new file is seen without a restart
    // A hidden user entry deletes the program's entry everywhere.
    write(user() / "org.kde.kate.desktop", "Name=Hidden\nHidden=true");
    EXPECT_FALSE(entries().find("kate", "kate", ""));
}

TEST_F(DesktopEntriesTest, TheNameIsInTheUsersLanguageWhereTheEntryHasIt) {
    write(system() / "editor.desktop", "Name=Editor\nName[ru]=Редактор\nName[pt_BR]=Editor BR\nStartupWMClass=ed");
    const std::pair<const char*, const char*> rows[] = {
        {"ru_RU", "Редактор"}, {"pt_BR", "Editor BR"}, {"pt_PT", "Editor"}, {"C", "Editor"}, {"", "Editor"}};
    for (const auto& [locale, name] : rows) {
        DesktopEntries list({user().string(), system().string()}, locale);
        EXPECT_EQ(list.find("ed", "ed", "")->name, name) << locale;
    }
}

TEST(ProcessIdentityTest, APidOnlyNamesTheProcessThatHadItThen) {
    const auto self = ProcessIdentity::of(::getpid());
    ASSERT_TRUE(self);
    EXPECT_TRUE(self->isRunning());
    EXPECT_FALSE((ProcessIdentity{self->pid, self->startTime + 1}.isRunning()));

    const pid_t child = ::fork();
    if (child == 0) _exit(0);
    const auto identity = ProcessIdentity::of(child);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (identity) {
        EXPECT_FALSE(identity->isRunning());
    }
    EXPECT_FALSE(ProcessIdentity::of(child));
    EXPECT_FALSE(ProcessIdentity::of(0));
}

TEST(TerminalClassTest, KnownTerminalsByInstanceOrClassInAnyCase) {
    struct Row {
        const char* instance;
        const char* className;
        bool terminal;
    };
    const Row rows[] = {{"xterm", "XTerm", true},           {"gnome-terminal-server", "Gnome-terminal", true},
                        {"konsole", "konsole", true},        {"Alacritty", "Alacritty", true},
                        {"urxvt", "URxvt", true},            {"org.wezfurlong.wezterm", "x", true},
                        {"gedit", "Gedit", false},           {"xtermish", "Editor", false},
                        {"", "", false}};
    for (const auto& row : rows) {
        EXPECT_EQ(linuxlayer::X11PasteKeystroke::isTerminal(row.instance, row.className), row.terminal)
            << row.instance << " / " << row.className;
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
        EXPECT_EQ(refusal.serverText, row.serverText ? row.serverText : "error " + std::to_string(row.code));
    }
}
