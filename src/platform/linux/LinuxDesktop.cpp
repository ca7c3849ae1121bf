#include "platform/linux/LinuxDesktop.h"

#include <cstdlib>

#include <QApplication>

#include "platform/linux/atspi/AtspiFocusReader.h"
#include "platform/linux/audio/LoadedAudioFiles.h"
#include "platform/linux/dbus/LogindSleepWatcher.h"
#include "platform/linux/dbus/MprisPlayers.h"
#include "platform/linux/pulse/PulseAudioDevices.h"
#include "platform/linux/pulse/PulseCapture.h"
#include "platform/linux/pulse/PulseOutputAudio.h"
#include "platform/linux/pulse/PulseSoundPlayer.h"
#include "platform/linux/qt/QtIndicatorPanel.h"
#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/qt/QtStatusItem.h"
#include "platform/linux/system/RuntimeStateJournal.h"
#include "platform/linux/system/SignalTermination.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11Hotkeys.h"
#include "platform/linux/x11/X11PasteKeystroke.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XTestTrust.h"
#include "platform/linux/x11/XcbConnection.h"
#include "platform/linux/x11/XkbKeyboard.h"
#include "platform/linux/x11/XkbKeyboardLayout.h"

namespace linuxlayer {

namespace {

// Without any display the helper still speaks to its parent: Qt gets its offscreen platform
// instead of aborting.
void chooseOffscreenWithoutDisplay() {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The helper's windows are small (the capsule, the tray icon) and their frames smaller still:
// shared memory saves no copying there, yet costs a round trip to the X server for every frame
// the capsule draws. Qt then sends the pixels in the request itself.
void drawWithoutSharedMemory() {
    if (!std::getenv("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace

struct LinuxDesktop::Parts {
    Parts(int& argc, char** argv) : app((chooseOffscreenWithoutDisplay(), drawWithoutSharedMemory(), argc), argv) {
        QApplication::setQuitOnLastWindowClosed(false);
    }

    SignalTermination termination;  // first: blocks the signals before Qt starts its threads
    QApplication app;
    QtRunLoop loop;
    XcbConnection x;  // our own X connection, shared by the X11 services
    XTestTrust trust{x};
    XkbKeyboard xkb{x};
    XkbKeyboardLayout keyboard{xkb};
    LogindSleepWatcher sleep;
    PulseLoop audioLoop;  // its thread is the audio thread
    PulseAudioDevices audioDevices{audioLoop};
    PulseCapture audioCapture{audioLoop};
    LoadedAudioFiles audioFiles;
    X11Hotkeys hotkeys{x, xkb};
    MprisPlayers musicPlayers;
    PulseOutputAudio outputAudio{audioLoop, [this] { return musicPlayers.ownerPids(); }};
    QtIndicatorPanel indicatorPanel;
    QtStatusItem statusItem;
    X11Clipboard clipboard{x, loop};
    X11PasteKeystroke keySynth{x, xkb, loop, clipboard};
    X11Workspace workspace{x};
    AtspiFocusReader focusReader{x, workspace};
    PulseSoundPlayer sounds{audioLoop};
    RuntimeStateJournal journal;
    platform::Desktop desktop{loop, trust, keyboard, termination, sleep, audioDevices, audioCapture, audioFiles, hotkeys, musicPlayers, outputAudio, indicatorPanel, statusItem, clipboard, keySynth, workspace, focusReader, sounds, journal};
};

LinuxDesktop::LinuxDesktop(int& argc, char** argv) : parts_(std::make_unique<Parts>(argc, argv)) {}

LinuxDesktop::~LinuxDesktop() = default;

platform::Desktop& LinuxDesktop::desktop() { return parts_->desktop; }

namespace {

std::function<void()> abruptExitWork;
QtMessageHandler qtsOwnHandler = nullptr;

// Qt's X11 platform ends the process with exit(1) the moment it finds its display connection
// broken, and says so in a warning first. That warning is the last moment at which everything
// still works, so the user's recording, music and output are given back there.
void watchForDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtsOwnHandler) qtsOwnHandler(type, context, message);
    if (type != QtWarningMsg || !abruptExitWork || !message.startsWith("The X11 connection broke")) return;
    auto work = std::move(abruptExitWork);
    abruptExitWork = nullptr;
    work();
    std::_Exit(0);  // what Qt would run next belongs to a display that is gone
}

}  // namespace

void LinuxDesktop::run() {
    QApplication::exec();
    abruptExitWork = nullptr;
}

void LinuxDesktop::onAbruptExit(std::function<void()> lastWords) {
    abruptExitWork = std::move(lastWords);
    if (!qtsOwnHandler) qtsOwnHandler = qInstallMessageHandler(watchForDisplayLoss);
}

}  // namespace linuxlayer
