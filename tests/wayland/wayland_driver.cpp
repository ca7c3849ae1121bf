// Drives the Wayland clipboard from a test script, on a connection of its own: one JSON command per
// line on standard input, one JSON answer per line on standard output (the clipboard commands of
// tests/ClipboardCommands.h; "paste", which types the paste shortcut with the virtual keyboard, or
// KWin's fake input where the compositor grants it, made at the first paste, and answers with the
// shortcut's name; and "press", which presses "keys", the kernel's key numbers, in order and lets
// go in reverse through KWin's fake input, which KWin takes as a keyboard's, its global shortcuts
// included: the tests' keyboard on KWin). On GNOME the clipboard and the paste go through a
// session of mutter's remote desktop of the driver's own, as the helper's do. Its first line says
// whether the compositor offered a clipboard; without it the driver answers nothing more and ends
// with its input. On sway and on KWin it also answers the workspace and focus commands
// (tests/WorkspaceCommands.h), on sway's IPC or KWin's window management, and AT-SPI.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

#include <wayland-client.h>
#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "../ClipboardCommands.h"
#include "../StdinLineLoop.h"
#include "../WorkspaceCommands.h"
#include "fake-input-client.h"
#include "platform/linux/atspi/ActiveProgram.h"
#include "platform/linux/atspi/AtspiFocusReader.h"
#include "platform/linux/dbus/RemoteDesktopClipboard.h"
#include "platform/linux/dbus/RemoteDesktopPasteKeys.h"
#include "platform/linux/gnome/MutterRemoteDesktop.h"
#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/wayland/DataControlClipboard.h"
#include "platform/linux/wayland/FakeInputPaste.h"
#include "platform/linux/wayland/PlasmaFocusWindows.h"
#include "platform/linux/wayland/PlasmaWindows.h"
#include "platform/linux/wayland/PlasmaWorkspace.h"
#include "platform/linux/wayland/SwayFocusWindows.h"
#include "platform/linux/wayland/SwayIpc.h"
#include "platform/linux/wayland/SwayWorkspace.h"
#include "platform/linux/wayland/VirtualKeyboardPaste.h"
#include "platform/linux/wayland/WaylandConnection.h"

int main(int argc, char** argv) {
    using nlohmann::json;
    QCoreApplication app(argc, argv);
    linuxlayer::QtRunLoop loop;
    linuxlayer::WaylandConnection wayland;
    std::unique_ptr<platform::Clipboard> clipboard = linuxlayer::DataControlClipboard::create(wayland, loop);
    std::optional<linuxlayer::MutterRemoteDesktop> mutter;
    if (!clipboard && linuxlayer::MutterRemoteDesktop::offered()) {
        clipboard = std::make_unique<linuxlayer::RemoteDesktopClipboard>(mutter.emplace(), loop);
    }
    std::optional<ClipboardCommands> commands;
    if (clipboard) commands.emplace(*clipboard);
    const char* swaySocket = std::getenv("SWAYSOCK");
    linuxlayer::SwayIpc sway(swaySocket ? swaySocket : "");
    std::unique_ptr<linuxlayer::PlasmaWindows> plasma;
    std::unique_ptr<platform::Workspace> workspace;
    std::unique_ptr<linuxlayer::FocusWindows> windows;
    if (sway.usable()) {
        workspace = std::make_unique<linuxlayer::SwayWorkspace>(sway);
        windows = std::make_unique<linuxlayer::SwayFocusWindows>(sway);
    } else if ((plasma = linuxlayer::PlasmaWindows::create(wayland))) {
        workspace = std::make_unique<linuxlayer::PlasmaWorkspace>(wayland, *plasma);
        windows = std::make_unique<linuxlayer::PlasmaFocusWindows>(*plasma);
    }
    std::optional<linuxlayer::AtspiFocusReader> focusReader;
    std::optional<WorkspaceCommands> workspaceCommands;
    if (workspace) workspaceCommands.emplace(*workspace, focusReader.emplace(*windows));
    std::unique_ptr<platform::KeySynth> keys;
    const auto paste = [&]() -> json {
        if (!keys && mutter)
            keys = std::make_unique<linuxlayer::RemoteDesktopPasteKeys>(*mutter, linuxlayer::activeProgramName);
        if (!keys) keys = linuxlayer::VirtualKeyboardPaste::create(wayland, sway.usable() ? &sway : nullptr);
        if (!keys) keys = linuxlayer::FakeInputPaste::create(wayland);
        if (!keys) return {{"error", "no virtual keyboard"}};
        const auto shortcut = keys->pasteShortcutName();
        keys->sendPaste();
        return {{"ok", true}, {"shortcut", shortcut}};
    };
    org_kde_kwin_fake_input* fakeInput = nullptr;
    const auto press = [&](const json& pressed) -> json {
        if (!fakeInput) {
            const auto offered = wayland.global(org_kde_kwin_fake_input_interface.name);
            if (!offered || offered->version < 4) return {{"error", "no fake input"}};  // keyboard_key came with 4
            fakeInput = static_cast<org_kde_kwin_fake_input*>(wayland.bind(org_kde_kwin_fake_input_interface, 4));
            org_kde_kwin_fake_input_authenticate(fakeInput, "test keyboard", "the tests' key presses");
        }
        for (const auto& key : pressed) {
            org_kde_kwin_fake_input_keyboard_key(fakeInput, key.get<std::uint32_t>(), WL_KEYBOARD_KEY_STATE_PRESSED);
        }
        for (auto key = pressed.rbegin(); key != pressed.rend(); ++key) {
            org_kde_kwin_fake_input_keyboard_key(fakeInput, key->get<std::uint32_t>(), WL_KEYBOARD_KEY_STATE_RELEASED);
        }
        if (!wayland.roundtrip(platform::Clock::now() + std::chrono::seconds(10))) return {{"error", "no answer"}};
        return {{"ok", true}};
    };
    runStdinLineLoop(
        loop, [] { QCoreApplication::exec(); }, json{{"ready", clipboard != nullptr}}.dump(),
        [&](const std::string& line) {
            const auto command = json::parse(line, nullptr, false);
            std::optional<json> answer;
            const auto name = command.is_object() ? command.value("cmd", "") : std::string();
            if (name == "paste" && commands) answer = paste();
            if (name == "press" && command.contains("keys") && command["keys"].is_array()) {
                answer = press(command["keys"]);
            }
            if (!answer && commands) answer = commands->run(name, command);
            if (!answer && workspaceCommands) answer = workspaceCommands->run(name, command);
            if (!answer) answer = json{{"error", "unknown command"}};
            if (command.is_object() && command.contains("id")) (*answer)["id"] = command["id"];
            return answer->dump();
        });
}
