#include "platform/linux/LinuxDesktop.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>

#include "Log.h"

#include "platform/linux/KeymapKeyboardLayout.h"
#include "platform/linux/NoHotkeys.h"
#include "platform/linux/NoIndicatorPanel.h"
#include "platform/linux/XkbKeys.h"
#include "platform/linux/atspi/ActiveProgram.h"
#include "platform/linux/atspi/ActiveProgramWindows.h"
#include "platform/linux/atspi/AtspiFocusReader.h"
#include "platform/linux/audio/LoadedAudioFiles.h"
#include "platform/linux/dbus/KGlobalAccelHotkeys.h"
#include "platform/linux/dbus/LogindSleepWatcher.h"
#include "platform/linux/dbus/MprisPlayers.h"
#include "platform/linux/dbus/PortalGlobalShortcuts.h"
#include "platform/linux/dbus/PortalRemoteDesktop.h"
#include "platform/linux/dbus/RemoteDesktopClipboard.h"
#include "platform/linux/dbus/RemoteDesktopPasteKeys.h"
#include "platform/linux/dbus/RemoteDesktopTrust.h"
#include "platform/linux/dbus/SessionBusTrigger.h"
#include "platform/linux/gnome/MutterRemoteDesktop.h"
#include "platform/linux/pulse/PulseAudioDevices.h"
#include "platform/linux/pulse/PulseCapture.h"
#include "platform/linux/pulse/PulseOutputAudio.h"
#include "platform/linux/pulse/PulseSoundPlayer.h"
#include "platform/linux/qt/QtIndicatorPanel.h"
#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/qt/QtTrayIcon.h"
#include "platform/linux/system/ConsentTokenFile.h"
#include "platform/linux/system/RuntimeStateJournal.h"
#include "platform/linux/system/SignalTermination.h"
#include "platform/linux/wayland/AtspiWorkspace.h"
#include "platform/linux/wayland/DataControlClipboard.h"
#include "platform/linux/wayland/FakeInputPaste.h"
#include "platform/linux/wayland/FakeInputTrust.h"
#include "platform/linux/wayland/LayerShellPanel.h"
#include "platform/linux/wayland/PlasmaFocusWindows.h"
#include "platform/linux/wayland/PlasmaWindows.h"
#include "platform/linux/wayland/PlasmaWorkspace.h"
#include "platform/linux/wayland/SwayFocusWindows.h"
#include "platform/linux/wayland/SwayHotkeys.h"
#include "platform/linux/wayland/SwayIpc.h"
#include "platform/linux/wayland/SwayWorkspace.h"
#include "platform/linux/wayland/VirtualKeyboardPaste.h"
#include "platform/linux/wayland/VirtualKeyboardTrust.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/wayland/WaylandGaps.h"
#include "platform/linux/x11/X11Clipboard.h"
#include "platform/linux/x11/X11FocusWindows.h"
#include "platform/linux/x11/X11Hotkeys.h"
#include "platform/linux/x11/X11PasteKeystroke.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/linux/x11/XTestTrust.h"
#include "platform/linux/x11/XcbConnection.h"
#include "platform/linux/x11/XkbKeyboard.h"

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

// What the backends of the display's services share, made when the first service that needs it is.
struct Backends {
    explicit Backends(platform::RunLoop& runLoop) : loop(runLoop) {}

    platform::RunLoop& loop;
    std::optional<XcbConnection> xcb;  // our own X connection, apart from Qt's
    std::optional<XkbKeyboard> xkbKeyboard;
    std::optional<WaylandConnection> wl;           // our own Wayland connection, apart from Qt's
    X11Clipboard* x11Clipboard = nullptr;          // the X11 paste keystroke offers the text on PRIMARY
    std::unique_ptr<X11Clipboard> x11PrimaryOnly;  // that clipboard, where the service is another's
    X11Workspace* x11Workspace = nullptr;          // the focus reader's stand-in element is an X window
    std::unique_ptr<FocusWindows> focusWindows;    // the focus reader's window system
    std::optional<SwayIpc> swayIpc;
    bool swayTried = false;
    std::unique_ptr<PlasmaWindows> plasmaWindows;
    bool plasmaTried = false;
    std::optional<MutterRemoteDesktop> mutterSession;
    bool mutterTried = false;
    std::unique_ptr<PortalRemoteDesktop> portalSession;
    bool portalTried = false;

    XcbConnection& x() {
        if (!xcb) xcb.emplace();
        return *xcb;
    }
    XkbKeyboard& xkb() {
        if (!xkbKeyboard) xkbKeyboard.emplace(x());
        return *xkbKeyboard;
    }
    WaylandConnection& wayland() {
        if (!wl) wl.emplace();
        return *wl;
    }
    // Sway's IPC when the session is sway's: $SWAYSOCK names a socket that answers.
    SwayIpc* sway() {
        if (!swayTried) {
            swayTried = true;
            const char* path = std::getenv("SWAYSOCK");
            if (path && *path) {
                swayIpc.emplace(path);
                if (!swayIpc->request(swayipc::getVersion)) swayIpc.reset();
            }
        }
        return swayIpc ? &*swayIpc : nullptr;
    }
    // The user's keymap for naming keys by what they type: the X server's where there is one
    // (Xwayland's follows the compositor's), else xkbcommon's default.
    std::shared_ptr<xkb_keymap> userKeymap() {
        if (std::getenv("DISPLAY")) {
            if (auto keymap = xkb().keymap()) return keymap;
        }
        return defaultKeymap();
    }
    // KWin's window management where it offers it to us, which it does when our desktop entry asks.
    PlasmaWindows* plasma() {
        if (!plasmaTried) {
            plasmaTried = true;
            plasmaWindows = PlasmaWindows::create(wayland());
        }
        return plasmaWindows.get();
    }
    // Mutter's remote desktop where mutter serves it now, which only GNOME's compositor does, and
    // makes a session for us.
    MutterRemoteDesktop* mutter() {
        if (!mutterTried) {
            mutterTried = true;
            if (MutterRemoteDesktop::offered()) mutterSession.emplace();
            if (mutterSession && !mutterSession->ready()) mutterSession.reset();
        }
        return mutterSession ? &*mutterSession : nullptr;
    }
    // The portal's remote desktop on a Wayland session where mutter's own is not ours to use (a
    // sandbox hides it).
    PortalRemoteDesktop* portal() {
        if (!portalTried) {
            portalTried = true;
            if (!mutter() && wayland().usable()) portalSession = PortalRemoteDesktop::create(consentTokenFile());
        }
        return portalSession.get();
    }
};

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

namespace sway {

std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (!b.sway()) return nullptr;
    return std::make_unique<SwayHotkeys>(*b.sway());
}
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    if (!b.sway()) return nullptr;
    return std::make_unique<SwayWorkspace>(*b.sway());
}
// AT-SPI reaches Wayland programs too; sway tells where their windows are.
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.sway()) return nullptr;
    b.focusWindows = std::make_unique<SwayFocusWindows>(*b.sway());
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace sway

namespace kde {

// KDE Plasma's KGlobalAccel, where it runs already.
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (!KGlobalAccelHotkeys::offered()) return nullptr;
    return std::make_unique<KGlobalAccelHotkeys>([&b] { return b.userKeymap(); });
}
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    if (!b.plasma()) return nullptr;
    return std::make_unique<PlasmaWorkspace>(b.wayland(), *b.plasma());
}
// AT-SPI reaches Wayland programs too; KWin tells where their windows are.
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.plasma()) return nullptr;
    b.focusWindows = std::make_unique<PlasmaFocusWindows>(*b.plasma());
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace kde

namespace portal {

// The desktop portal's GlobalShortcuts, where the portal runs already and has it. An X11 session's
// grabs need no dialog, and reach every window there, so the portal is for the others.
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return nullptr;
    return PortalGlobalShortcuts::create([&b] { return b.userKeymap(); });
}

std::unique_ptr<platform::AccessibilityTrust> trust(Backends& b) {
    if (!b.portal()) return nullptr;
    return std::make_unique<RemoteDesktopTrust>(*b.portal());
}
std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    if (!b.portal() || !b.portal()->hasClipboard()) return nullptr;
    return std::make_unique<RemoteDesktopClipboard>(*b.portal(), b.loop);
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    if (!b.portal()) return nullptr;
    return std::make_unique<RemoteDesktopPasteKeys>(*b.portal(), activeProgramName);
}

}  // namespace portal

namespace gnome {

std::unique_ptr<platform::AccessibilityTrust> trust(Backends& b) {
    if (!b.mutter()) return nullptr;
    return std::make_unique<RemoteDesktopTrust>(*b.mutter());
}
std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    if (!b.mutter()) return nullptr;
    return std::make_unique<RemoteDesktopClipboard>(*b.mutter(), b.loop);
}
// Mutter tells no program which window has the focus; the accessibility bus names its program.
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    if (!b.mutter()) return nullptr;
    return std::make_unique<RemoteDesktopPasteKeys>(*b.mutter(), activeProgramName);
}

}  // namespace gnome

namespace atspi {

// Where the compositor tells programs nothing of its windows (mutter, Hyprland, labwc...), the
// accessibility bus still tells which program is active: Xwayland's windows would be only some.
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    if (!b.wayland().usable()) return nullptr;
    return std::make_unique<AtspiWorkspace>(b.wayland());
}
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.wayland().usable()) return nullptr;
    b.focusWindows = std::make_unique<ActiveProgramWindows>();
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace atspi

namespace x11 {

std::unique_ptr<platform::AccessibilityTrust> trust(Backends& b) { return std::make_unique<XTestTrust>(b.x()); }
std::unique_ptr<platform::KeyboardLayout> keyboard(Backends& b) {
    if (!b.x().usable()) return nullptr;
    return std::make_unique<KeymapKeyboardLayout>([&b]() -> std::shared_ptr<xkb_keymap> { return b.xkb().keymap(); });
}
std::unique_ptr<platform::HotkeyService> hotkeys(Backends& b) {
    if (!b.x().usable()) return nullptr;
    return std::make_unique<X11Hotkeys>(b.x(), b.xkb());
}
std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    auto clipboard = std::make_unique<X11Clipboard>(b.x(), b.loop);
    b.x11Clipboard = clipboard.get();
    return clipboard;
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    if (!b.x11Clipboard) return nullptr;
    return std::make_unique<X11PasteKeystroke>(b.x(), b.xkb(), b.loop, *b.x11Clipboard);
}
// Where the compositor types no keys for us, XTest still reaches Xwayland's windows when the
// clipboard is Wayland's. The X11 clipboard the keystroke needs is then one for it alone, which
// never holds our text, so a paste that reads PRIMARY (xterm's Shift+Insert) gets no text of ours
// there.
std::unique_ptr<platform::KeySynth> keySynthBesideAnotherClipboard(Backends& b) {
    b.x11PrimaryOnly = std::make_unique<X11Clipboard>(b.x(), b.loop);
    b.x11Clipboard = b.x11PrimaryOnly.get();
    return keySynth(b);
}
std::unique_ptr<platform::Workspace> workspace(Backends& b) {
    auto workspace = std::make_unique<X11Workspace>(b.x());
    b.x11Workspace = workspace.get();
    return workspace;
}
std::unique_ptr<platform::FocusReader> focusReader(Backends& b) {
    if (!b.x11Workspace) return nullptr;
    b.focusWindows = std::make_unique<X11FocusWindows>(b.x(), *b.x11Workspace);
    return std::make_unique<AtspiFocusReader>(*b.focusWindows);
}

}  // namespace x11

namespace qt {

// Qt's windows are panels on X11 only (Xwayland included): on its Wayland platform they are toplevels.
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends&) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) return nullptr;
    return std::make_unique<QtIndicatorPanel>();
}

}  // namespace qt

namespace xkbcommon {

// The layout a compositor takes unless its own configuration names another, read once.
std::unique_ptr<platform::KeyboardLayout> keyboard(Backends&) {
    return std::make_unique<KeymapKeyboardLayout>([keymap = defaultKeymap()] { return keymap; });
}

}  // namespace xkbcommon

namespace none {

std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends&) { return std::make_unique<NoIndicatorPanel>(); }
std::unique_ptr<platform::HotkeyService> hotkeys(Backends&) {
    return std::make_unique<NoHotkeys>(waylandgaps::hotkeys.sentence);
}

}  // namespace none

namespace wayland {

std::unique_ptr<platform::Clipboard> clipboard(Backends& b) {
    return DataControlClipboard::create(b.wayland(), b.loop);
}
std::unique_ptr<platform::AccessibilityTrust> trust(Backends& b) {
    if (!VirtualKeyboardTrust::offered(b.wayland())) return nullptr;
    return std::make_unique<VirtualKeyboardTrust>(b.wayland());
}
// Without Xwayland the compositor is the only one that could type for us: it says what it lacks.
std::unique_ptr<platform::AccessibilityTrust> trustWithoutX11(Backends& b) {
    if (!b.wayland().usable() || b.x().usable()) return nullptr;
    return std::make_unique<VirtualKeyboardTrust>(b.wayland());
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) {
    return VirtualKeyboardPaste::create(b.wayland(), b.sway());
}
std::unique_ptr<platform::IndicatorPanel> indicatorPanel(Backends& b) { return LayerShellPanel::create(b.wayland()); }

}  // namespace wayland

namespace kwin {

// Chosen on KWin with or without the grant, so that a helper KWin has not granted says why.
std::unique_ptr<platform::AccessibilityTrust> trust(Backends& b) {
    if (!FakeInputTrust::isKWin(b.wayland())) return nullptr;
    return std::make_unique<FakeInputTrust>(b.wayland());
}
std::unique_ptr<platform::KeySynth> keySynth(Backends& b) { return FakeInputPaste::create(b.wayland()); }

}  // namespace kwin

}  // namespace

// The services that depend on the display server take a backend each at start, from the lists
// below in order of preference. Wayland's (wayland/) go in front of X11's service by service, since
// a compositor may lack one that Xwayland still offers; the clipboard is the first. The rest have
// one backend on every Linux desktop: Qt's loop and windows, PulseAudio, D-Bus, the system's own.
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
    std::unique_ptr<platform::AccessibilityTrust> trust =
        pick(backends, "доступ к вводу",
             {Candidate{"Wayland virtual keyboard", wayland::trust}, Candidate{"KWin fake input", kwin::trust},
              Candidate{"GNOME RemoteDesktop", gnome::trust}, Candidate{"портал RemoteDesktop", portal::trust},
              Candidate{"Wayland без виртуальной клавиатуры", wayland::trustWithoutX11, &waylandgaps::virtualKeyboard},
              Candidate{"X11", x11::trust, &waylandgaps::virtualKeyboard}},
             &report.picked[platform::Capability::paste]);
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
             {Candidate{"Wayland layer shell", wayland::indicatorPanel},
              Candidate{"Qt", qt::indicatorPanel},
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
    platform::Desktop desktop{
        loop,       *trust,    *keyboard,  termination,  sleep,       audioDevices,    audioCapture,
        audioFiles, *hotkeys,  trigger,    musicPlayers, outputAudio, *indicatorPanel, trayIcon,
        *clipboard, *keySynth, *workspace, *focusReader, sounds,      journal,         report};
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
