#include "Tray.h"

#include <utf8proc.h>

#include "Log.h"

namespace {

using platform::TrayMenuItem;

// Byte length of the first `clusters` grapheme clusters of `text`, or nothing when it has no more
// than that. A byte that is not UTF-8 counts as a character of its own.
std::optional<size_t> prefixOfClusters(const std::string& text, size_t clusters) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_int32_t state = 0;
    utf8proc_int32_t previous = -1;
    size_t counted = 0;
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t codepoint = 0;
        const utf8proc_ssize_t length = utf8proc_iterate(bytes + at, size - at, &codepoint);
        const bool valid = length > 0;
        const bool startsCluster =
            previous < 0 || !valid || utf8proc_grapheme_break_stateful(previous, codepoint, &state);
        if (startsCluster) {
            if (counted == clusters) return static_cast<size_t>(at);
            ++counted;
        }
        // After an invalid byte the next character starts afresh.
        previous = valid ? codepoint : -1;
        if (!valid) state = 0;
        at += valid ? length : 1;
    }
    return std::nullopt;
}

platform::TrayImage iconOf(Phase phase) {
    switch (phase) {
        case Phase::idle: return platform::TrayImage::idle;
        case Phase::recording: return platform::TrayImage::recording;
        case Phase::processing: return platform::TrayImage::processing;
    }
    return platform::TrayImage::idle;
}

}  // namespace

Tray::Tray(platform::Desktop& desktop) : icon_(desktop.trayIcon), clipboard_(desktop.clipboard) {}

void Tray::install() {
    if (installed_) return;
    installed_ = true;
    icon_.install();
    updateIcon();
    rebuildMenu();
}

void Tray::updateIcon() {
    if (!installed_) return;
    icon_.setIcon(iconOf(phase), "Диктовка");
    icon_.setTooltip(phase == Phase::recording ? "Идёт запись — " + hotkeyTitle + " для остановки"
                                               : "Диктовка Орванта (" + hotkeyTitle + ")");
}

void Tray::rebuildMenu() {
    if (!installed_) return;
    std::vector<TrayMenuItem> menu;
    // Nothing to start or stop while the parent makes the text.
    menu.push_back({TrayMenuItem::Kind::action, phase == Phase::recording ? "Остановить диктовку" : "Начать диктовку",
                    phase != Phase::processing, fire(&Tray::onToggle)});
    if (!recent.empty()) {
        menu.push_back({TrayMenuItem::Kind::separator, "", false, nullptr});
        menu.push_back({TrayMenuItem::Kind::sectionTitle, "Последние", false, nullptr});
        for (size_t i = 0; i < std::min(recent.size(), recentShown); ++i) {
            menu.push_back({TrayMenuItem::Kind::action, recentTitle(recent[i].text), true,
                            [this, alive = std::weak_ptr<const bool>(alive_), text = recent[i].text] {
                                if (alive.lock()) copyRecent(text);
                            }});
        }
    }
    menu.push_back({TrayMenuItem::Kind::separator, "", false, nullptr});
    menu.push_back({TrayMenuItem::Kind::action, "Все транскрибации…", true, fire(&Tray::onOpenTranscripts)});
    menu.push_back({TrayMenuItem::Kind::action, "Настройки диктовки…", true, fire(&Tray::onOpenSettings)});
    menu.push_back({TrayMenuItem::Kind::action, "Открыть Орвант", true, fire(&Tray::onOpenApp)});
    icon_.setMenu(std::move(menu));
}

std::function<void()> Tray::fire(std::function<void()> Tray::*callback) {
    return [this, callback, alive = std::weak_ptr<const bool>(alive_)] {
        if (alive.lock() && this->*callback) (this->*callback)();
    };
}

// The full text, whatever the title shows; nothing else happens, but for a word in the log where
// the desktop gave the helper no clipboard.
void Tray::copyRecent(const std::string& text) {
    if (!clipboard_.writeText(text)) Diag::log("трей: текст не скопирован: буфер обмена недоступен");
}

std::string Tray::recentTitle(const std::string& text) {
    const auto cut = prefixOfClusters(text, titleClusters);
    return cut ? text.substr(0, *cut) + "…" : text;
}
