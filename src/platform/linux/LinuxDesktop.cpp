#include "platform/linux/LinuxDesktop.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include <QApplication>

#include "Log.h"

#include "platform/linux/DesktopCandidates.h"
#include "platform/linux/atspi/AtspiAccessibilityBus.h"
#include "platform/linux/audio/LoadedAudioFiles.h"
#include "platform/linux/dbus/LogindSleepWatcher.h"
#include "platform/linux/dbus/MprisPlayers.h"
#include "platform/linux/dbus/SessionBusTrigger.h"
#include "platform/linux/pulse/PulseAudioDevices.h"
#include "platform/linux/pulse/PulseCapture.h"
#include "platform/linux/pulse/PulseOutputAudio.h"
#include "platform/linux/pulse/PulseSoundPlayer.h"
#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/qt/QtTrayIcon.h"
#include "platform/linux/system/RuntimeStateJournal.h"
#include "platform/linux/system/SignalTermination.h"
#include "platform/linux/wayland/WaylandGaps.h"

namespace linuxlayer {

namespace {

// Without any display the helper still speaks to its parent: Qt gets its offscreen platform
// instead of aborting. Qt's Wayland platform would make a Qt capsule an ordinary toplevel window,
// which sway tiles and KWin centres and focuses, so Qt stays on X11 through Xwayland where the
// session has it. Without Xwayland, Qt takes Wayland all the same: the capsule is a layer-shell
// panel of our own there, and Qt's platform is what exports the tray icon to the bar.
void chooseQtPlatform() {
    if (std::getenv("QT_QPA_PLATFORM")) return;
    if (std::getenv("DISPLAY")) {
        if (std::getenv("WAYLAND_DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", std::getenv("WAYLAND_DISPLAY") ? "wayland" : "offscreen");
    }
}

// The helper's windows are small (the capsule, the tray icon) and their frames smaller still:
// shared memory saves no copying there, yet costs a round trip to the X server for every frame
// the capsule draws. Qt then sends the pixels in the request itself.
void drawWithoutSharedMemory() {
    if (!std::getenv("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
}

// One backend of a service, by the name the log gives it: the service, or nothing where this
// session does not offer it.
template <class Port>
struct Candidate {
    const char* backend;
    std::unique_ptr<Port> (*make)(Backends&);
    const waylandgaps::Gap* lack = nullptr;  // what a Wayland session misses when this one serves it
};
template <class Port>
Candidate(const char*, std::unique_ptr<Port> (*)(Backends&)) -> Candidate<Port>;
template <class Port>
Candidate(const char*, std::unique_ptr<Port> (*)(Backends&), const waylandgaps::Gap*) -> Candidate<Port>;

// The backends chosen for the parent's report, as pick() found them.
class PickedReport final : public platform::DesktopReport {
public:
    platform::CapabilityStates picked;
    platform::CapabilityStates states() override { return picked; }
    // Without any display the backends that stand in answer as absent: nothing of the desktop works.
    void withoutDisplay() {
        for (auto& [capability, state] : picked) {
            state.works = false;
            state.needs = platform::Remedy::nothing;
            state.message = "Нет связи с дисплеем: помощник не видит окон и не может нажимать клавиши за вас.";
        }
    }
};

// The first candidate that serves, said once in the log and noted in `report` where it stands for
// a capability. Each list ends in one that serves on any desktop, answering as absent where its own
// is missing (X11's without a display), once the services it builds on came from its backend too.
template <class Port>
std::unique_ptr<Port> pick(Backends& backends, const char* service, std::initializer_list<Candidate<Port>> candidates,
                           platform::CapabilityState* report = nullptr) {
    for (const auto& candidate : candidates) {
        if (auto made = candidate.make(backends)) {
            Diag::log(std::string("рабочий стол: ") + service + " — " + candidate.backend);
            const bool lacking = candidate.lack && backends.wayland().usable();
            if (lacking) Diag::log(candidate.lack->sentence);
            if (report) {
                *report = lacking ? platform::CapabilityState{candidate.backend, false, candidate.lack->needs,
                                                              candidate.lack->sentence}
                                  : platform::CapabilityState::working(candidate.backend);
            }
            return made;
        }
    }
    std::abort();
}

}  // namespace

using namespace candidates;

// The services that depend on the display server take a backend each at start, from the lists
// below in order of preference (the candidates are DesktopCandidates.h's). Wayland's (wayland/) go
// in front of X11's service by service, since a compositor may lack one that Xwayland still offers;
// the clipboard is the first. The rest have one backend on every Linux desktop: Qt's loop and
// windows, PulseAudio, D-Bus, the system's own.
struct LinuxDesktop::Parts {
    Parts(int& argc, char** argv) : app((chooseQtPlatform(), drawWithoutSharedMemory(), argc), argv) {
        QApplication::setQuitOnLastWindowClosed(false);
        if (!backends.x().usable() && !backends.wayland().usable()) report.withoutDisplay();
    }

    SignalTermination termination;  // first: blocks the signals before Qt starts its threads
    QApplication app;
    QtRunLoop loop;
    Backends backends{loop};
    PickedReport report;
    std::unique_ptr<platform::InputInjection> injection = pick(
        backends, "доступ к вводу",
        {Candidate{"Wayland virtual keyboard", wayland::injection}, Candidate{"KWin fake input", kwin::injection},
         Candidate{"GNOME RemoteDesktop", gnome::injection}, Candidate{"портал RemoteDesktop", portal::injection},
         Candidate{"Wayland без виртуальной клавиатуры", wayland::injectionWithoutX11, &waylandgaps::virtualKeyboard},
         Candidate{"X11", x11::injection, &waylandgaps::virtualKeyboard}},
        &report.picked[platform::Capability::paste]);
    AtspiAccessibilityBus accessibilityBus;
    std::unique_ptr<platform::KeyboardLayout> keyboard =
        pick(backends, "раскладка",
             {Candidate{"X11", x11::keyboard}, Candidate{"xkbcommon, раскладка по умолчанию", xkbcommon::keyboard}});
    LogindSleepWatcher sleep;
    PulseLoop audioLoop;  // its thread is the audio thread
    PulseAudioDevices audioDevices{audioLoop};
    PulseCapture audioCapture{audioLoop};
    LoadedAudioFiles audioFiles;
    std::unique_ptr<platform::HotkeyService> hotkeys = pick(
        backends, "хоткеи",
        {Candidate{"sway IPC", sway::hotkeys}, Candidate{"KGlobalAccel", kde::hotkeys},
         Candidate{"портал GlobalShortcuts", portal::hotkeys}, Candidate{"X11", x11::hotkeys, &waylandgaps::hotkeys},
         Candidate{"нет", none::hotkeys, &waylandgaps::hotkeys}},
        &report.picked[platform::Capability::hotkeys]);
    SessionBusTrigger trigger;
    MprisPlayers musicPlayers;
    PulseOutputAudio outputAudio{audioLoop, [this] { return musicPlayers.ownerPids(); }};
    std::unique_ptr<platform::IndicatorPanel> indicatorPanel =
        pick(backends, "индикатор",
             {Candidate{"Wayland layer shell", wayland::indicatorPanel}, Candidate{"Qt", qt::indicatorPanel},
              Candidate{"нет", none::indicatorPanel, &waylandgaps::layerShell}},
             &report.picked[platform::Capability::indicator]);
    QtTrayIcon trayIcon;
    std::unique_ptr<platform::Clipboard> clipboard =
        pick(backends, "буфер обмена",
             {Candidate{"Wayland data control", wayland::clipboard}, Candidate{"GNOME RemoteDesktop", gnome::clipboard},
              Candidate{"портал RemoteDesktop", portal::clipboard},
              Candidate{"X11", x11::clipboard, &waylandgaps::dataControl}},
             &report.picked[platform::Capability::clipboard]);
    std::unique_ptr<platform::KeySynth> keySynth =
        pick(backends, "вставка",
             {Candidate{"Wayland virtual keyboard", wayland::keySynth}, Candidate{"KWin fake input", kwin::keySynth},
              Candidate{"GNOME RemoteDesktop", gnome::keySynth}, Candidate{"портал RemoteDesktop", portal::keySynth},
              Candidate{"X11", x11::keySynth}, Candidate{"X11", x11::keySynthBesideAnotherClipboard}});
    std::unique_ptr<platform::Workspace> workspace =
        pick(backends, "окна",
             {Candidate{"sway IPC", sway::workspace}, Candidate{"KDE window management", kde::workspace},
              Candidate{"AT-SPI", atspi::workspace}, Candidate{"X11", x11::workspace}});
    std::unique_ptr<platform::FocusReader> focusReader =
        pick(backends, "фокус",
             {Candidate{"sway IPC", sway::focusReader}, Candidate{"KDE window management", kde::focusReader},
              Candidate{"AT-SPI", atspi::focusReader}, Candidate{"X11", x11::focusReader}},
             &report.picked[platform::Capability::focus]);
    PulseSoundPlayer sounds{audioLoop};
    RuntimeStateJournal journal;
    platform::Desktop desktop{loop,         *injection,      accessibilityBus, *keyboard,  termination, sleep,
                              audioDevices, audioCapture,    audioFiles,       *hotkeys,   trigger,     musicPlayers,
                              outputAudio,  *indicatorPanel, trayIcon,         *clipboard, *keySynth,   *workspace,
                              *focusReader, sounds,          journal,          report};
};

LinuxDesktop::LinuxDesktop(int& argc, char** argv) : parts_(std::make_unique<Parts>(argc, argv)) {}

LinuxDesktop::~LinuxDesktop() = default;

platform::Desktop& LinuxDesktop::desktop() { return parts_->desktop; }

namespace {

std::function<void()> abruptExitWork;
QtMessageHandler qtsOwnHandler = nullptr;

// Qt's X11 and Wayland platforms end the process with exit(1) the moment they find their display
// connection broken, and say so in a warning first. That warning is the last moment at which everything
// still works, so the user's recording, music and output are given back there.
void watchForDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (qtsOwnHandler) qtsOwnHandler(type, context, message);
    if (type != QtWarningMsg || !abruptExitWork) return;
    if (!message.startsWith("The X11 connection broke") && !message.startsWith("The Wayland connection broke")) return;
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
