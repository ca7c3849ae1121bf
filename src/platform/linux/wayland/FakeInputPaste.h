#pragma once
// The paste shortcut on KWin, typed through its fake input (org_kde_kwin_fake_input) into whatever
// has the keyboard focus. KWin offers it only to a program whose desktop entry asks for it (see
// FakeInputInjection.h). Its keys are raw key numbers that go through the user's own layouts, so
// the key for "v" is looked up in the seat's keymap, which arrives on a keyboard of ours and
// follows the user's changes to it: on Dvorak it is another key than on QWERTY.
//
// KWin keeps one modifier state for all keyboards, so a modifier the user still holds joins ours;
// a program without the focus sees nothing of the user's keys to wait for. KWin tells us no
// window's app id either, so every program gets Control+V.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/KeySynth.h"
#include "platform/linux/wayland/PasteKeymap.h"

struct wl_keyboard;
struct wl_seat;
struct org_kde_kwin_fake_input;

namespace linuxlayer {

class WaylandConnection;

class FakeInputPaste final : public platform::KeySynth {
public:
    // Nothing when KWin offers us no fake input (not granted, or not KWin) or no seat with a keyboard.
    static std::unique_ptr<FakeInputPaste> create(WaylandConnection& wayland);
    ~FakeInputPaste() override;
    FakeInputPaste(const FakeInputPaste&) = delete;
    FakeInputPaste& operator=(const FakeInputPaste&) = delete;

    // Types the shortcut and returns once the compositor has taken the keys; nothing while the
    // seat's keymap lacks Control, Shift or "v".
    void sendPaste() override;
    std::string pasteShortcutName() override;

private:
    FakeInputPaste(WaylandConnection& wayland, org_kde_kwin_fake_input* input, wl_seat* seat, wl_keyboard* keyboard);
    static void keymapArrived(void* data, wl_keyboard* keyboard, std::uint32_t format, int fd, std::uint32_t size);

    WaylandConnection& wayland_;
    org_kde_kwin_fake_input* input_;
    wl_seat* seat_;
    wl_keyboard* keyboard_;
    std::optional<PasteKeymap> keymap_;
};

}  // namespace linuxlayer
