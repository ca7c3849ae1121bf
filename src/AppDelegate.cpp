/*
 * Routes each line from the parent through parentCommand and handle to the act overload for its
 * type, while tray clicks and hotkeys call the coordinator or the parent directly. start()
 * connects the callbacks, applies default hotkeys and only then reports ready; a later Configure
 * replaces those defaults. Quit, closed input and the system's termination request all meet in
 * requestTermination, whose flag makes handle drop whatever commands still arrive.
 */
#include "AppDelegate.h"

#include "AudioInputDevice.h"
#include "DesktopCapabilities.h"
#include "Log.h"

AppDelegate::AppDelegate(platform::Desktop& desktop, platform::ParentLink& link, ParentEvents& parent)
    : desktop_(desktop),
      link_(link),
      parent_(parent),
      hotkeys_(desktop),
      coordinator_(desktop, parent),
      tray_(desktop) {}

AppDelegate::~AppDelegate() { link_.stopReading(); }

void AppDelegate::start() {
    // There is no activation policy to set: the helper never opens a normal window.
    tray_.onToggle = [this] { coordinator_.toggle(); };
    tray_.onOpenTranscripts = [this] { parent_.openTranscripts(); };
    tray_.onOpenSettings = [this] { parent_.openSettings(); };
    tray_.onOpenApp = [this] { parent_.openApp(); };
    tray_.install();

    coordinator_.onPhaseChange = [this](Phase phase) {
        // Set before the two calls below, which take no argument and can learn the new phase only
        // from the tray.
        tray_.phase = phase;
        tray_.updateIcon();
        tray_.rebuildMenu();
    };

    hotkeys_.installHandler();
    hotkeys_.onRecordToggle = [this] { coordinator_.toggle(); };
    hotkeys_.onHistory = [this] { parent_.openTranscripts(); };
    hotkeys_.onLateWarning = [this](const std::string& text) { warnAboutHotkey(text); };

    link_.startReading(
        [this](const std::string& line) {
            // A line that yields no command is dropped here without an answer.
            if (const auto command = parentCommand(line)) handle(*command);
        },
        [this] { endOfInput(); });

    // Default hotkeys are applied without waiting for the parent's first Configure, and before
    // `ready` reads hotkeys_.failure().
    applyHotkeys(Config{});

    // Sleep shuts down the coordinator's work but leaves terminating_ unset, so commands are still
    // handled after waking.
    desktop_.sleep.onBeforeSleep([this] { coordinator_.shutdown(); });
    desktop_.termination.onRequest([this] { requestTermination(); });

    Diag::log(std::string("хелпер запущен, Универсальный доступ: ") + (desktop_.trust.isTrusted() ? "true" : "false"));
    parent_.ready(desktop_.trust.isTrusted(), desktopCapabilities(desktop_, hotkeys_.failure()));
}

void AppDelegate::requestTermination() {
    if (terminating_) return;
    // Set before the shutdown, so a second request, such as end of input after `quit`, returns at
    // once.
    terminating_ = true;
    coordinator_.shutdown();
    desktop_.loop.stop();
}

void AppDelegate::applyHotkeys(const Config& config) {
    tray_.hotkeyTitle = config.recordHotkey.display(desktop_.keyboard);
    for (const auto& failure : hotkeys_.apply(config.recordHotkey, config.transcriptsHotkey)) warnAboutHotkey(failure);
}

void AppDelegate::warnAboutHotkey(const std::string& text) {
    Diag::log("хоткей: " + text);
    parent_.warning(text);
}

void AppDelegate::endOfInput() {
    Diag::log("stdin закрыт — главный процесс завершился, выходим");
    requestTermination();
}

void AppDelegate::handle(const ParentCommand& command) {
    // On the way out nothing new starts: the recording is handed over, the music given back.
    if (terminating_) return;
    // Overload resolution picks the act; a command type added to the variant without its own act
    // does not compile.
    std::visit([this](const auto& each) { act(each); }, command);
}

void AppDelegate::act(const command::Configure& command) {
    coordinator_.apply(command.config);
    applyHotkeys(command.config);
}

void AppDelegate::act(const command::Status& command) { coordinator_.handleStatus(command.state); }

void AppDelegate::act(const command::Result& command) { coordinator_.handleResult(command.text); }

void AppDelegate::act(const command::Error& command) {
    // Only an absent message gets the default text; one that is present but empty passes
    // unchanged.
    coordinator_.handleError(command.message.value_or("Не удалось распознать речь"));
}

void AppDelegate::act(const command::Toggle& /*command*/) { coordinator_.toggle(); }

// No command reverses this by name: the hotkeys are applied again when a Configure reaches
// applyHotkeys.
void AppDelegate::act(const command::SuspendHotkeys& /*command*/) {
    hotkeys_.unregister(HotkeyManager::recordId);
    hotkeys_.unregister(HotkeyManager::transcriptsId);
}

void AppDelegate::act(const command::Permissions& /*command*/) {
    // Trust and capabilities are read anew, so the answer can differ from what `ready` reported.
    parent_.permissions(desktop_.trust.isTrusted(), desktopCapabilities(desktop_, hotkeys_.failure()));
}

void AppDelegate::act(const command::ListDevices& /*command*/) {
    parent_.devices(AudioInputDevice::all(desktop_.audioDevices), "Системный микрофон по умолчанию");
}

void AppDelegate::act(const command::RequestAccessibility& /*command*/) { desktop_.trust.prompt(); }

void AppDelegate::act(const command::Recent& command) {
    // Replaces the whole list; items missing from this command disappear.
    tray_.recent = command.items;
    tray_.rebuildMenu();
}

void AppDelegate::act(const command::Quit& /*command*/) { requestTermination(); }
