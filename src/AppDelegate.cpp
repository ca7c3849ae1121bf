#include "AppDelegate.h"

#include "AudioInputDevice.h"
#include "DesktopCapabilities.h"
#include "Log.h"

namespace {

std::string stringMember(const Json& message, const char* key, const std::string& fallback) {
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : fallback;
}

}  // namespace

AppDelegate::AppDelegate(platform::Desktop& desktop, ParentEvents& parent, int parentInput)
    : desktop_(desktop),
      parent_(parent),
      parentInput_(parentInput),
      hotkeys_(desktop),
      coordinator_(desktop, parent),
      tray_(desktop) {}

AppDelegate::~AppDelegate() {
    IPC::shared().stopReading();
    IPC::shared().onCommand = nullptr;
}

void AppDelegate::start() {
    // There is no activation policy to set: the helper never opens a normal window.
    tray_.onToggle = [this] { coordinator_.toggle(); };
    tray_.onOpenTranscripts = [this] { parent_.openTranscripts(); };
    tray_.onOpenSettings = [this] { parent_.openSettings(); };
    tray_.onOpenApp = [this] { parent_.openApp(); };
    tray_.install();

    coordinator_.onPhaseChange = [this](Phase phase) {
        tray_.phase = phase;
        tray_.updateIcon();
        tray_.rebuildMenu();
    };

    hotkeys_.installHandler();
    hotkeys_.onRecordToggle = [this] { coordinator_.toggle(); };
    hotkeys_.onHistory = [this] { parent_.openTranscripts(); };
    hotkeys_.onLateWarning = [this](const std::string& text) { warnAboutHotkey(text); };

    IPC::shared().onCommand = [this](const Json& message) { handle(message); };
    IPC::shared().startReading(
        desktop_.loop, [this] { requestTermination(); }, parentInput_);

    applyHotkeys(Config{});

    desktop_.sleep.onBeforeSleep([this] { coordinator_.prepareForSleep(); });
    desktop_.termination.onRequest([this] { requestTermination(); });

    // Logged before `ready`: a parent may answer `ready` by closing our input at once, and the
    // reader's line about it must not come first.
    Diag::log(std::string("хелпер запущен, Универсальный доступ: ") + (desktop_.trust.isTrusted() ? "true" : "false"));
    parent_.ready(desktop_.trust.isTrusted(), desktopCapabilities(desktop_, hotkeys_.failure()));
}

void AppDelegate::requestTermination() {
    if (terminating_) return;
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

std::vector<RecentItem> AppDelegate::recentItems(const Json& message) {
    std::vector<RecentItem> list;
    const auto items = message.find("items");
    if (items == message.end() || !items->is_array()) return list;
    for (const auto& item : *items) {
        if (!item.is_object()) return {};
    }
    for (const auto& item : *items) {
        const std::string text = stringMember(item, "text", "");
        if (text.empty()) continue;
        const auto id = item.find("id");
        const auto number = id == item.end() ? std::nullopt : jsonInteger(*id, INT64_MIN, INT64_MAX);
        list.push_back({number.value_or(0), text});
    }
    return list;
}

void AppDelegate::handle(const Json& message) {
    // On the way out nothing new starts: the recording is handed over, the music given back.
    if (terminating_) return;
    const std::string type = stringMember(message, "type", "");
    if (type == "config") {
        const Config config = Config::fromCommand(message);
        coordinator_.apply(config);
        applyHotkeys(config);
    } else if (type == "status") {
        coordinator_.handleStatus(stringMember(message, "state", ""));
    } else if (type == "result") {
        coordinator_.handleResult(stringMember(message, "text", ""));
    } else if (type == "error") {
        coordinator_.handleError(stringMember(message, "message", "Не удалось распознать речь"));
    } else if (type == "toggle") {
        coordinator_.toggle();
    } else if (type == "suspend_hotkeys") {
        hotkeys_.unregister(HotkeyManager::recordId);
        hotkeys_.unregister(HotkeyManager::transcriptsId);
    } else if (type == "permissions") {
        parent_.permissions(desktop_.trust.isTrusted(), desktopCapabilities(desktop_, hotkeys_.failure()));
    } else if (type == "list_devices") {
        parent_.devices(AudioInputDevice::all(desktop_.audioDevices), "Системный микрофон по умолчанию");
    } else if (type == "request_accessibility") {
        desktop_.trust.prompt();
    } else if (type == "recent") {
        tray_.recent = recentItems(message);
        tray_.rebuildMenu();
    } else if (type == "quit") {
        requestTermination();
    }
}
