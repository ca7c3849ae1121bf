#include "platform/linux/wayland/FakeInputPaste.h"

#include <sys/mman.h>
#include <unistd.h>
#include <chrono>
#include <string>

#include <wayland-client.h>

#include "fake-input-client.h"
#include "platform/linux/wayland/WaylandConnection.h"
#include "platform/linux/x11/X11PasteKeystroke.h"

namespace linuxlayer {

namespace {

// How long the compositor gets to take our keys, or to send the seat's keymap.
constexpr auto kAnswerTimeout = std::chrono::seconds(2);
// keyboard_key came with version 4.
constexpr std::uint32_t kKeyboardVersion = 4;
// The seat's keyboard can be released from version 3, and tells its repeat rate from 4.
constexpr std::uint32_t kSeatVersion = 4;
// KWin may show these to the user when it asks whether to let us type.
constexpr const char* kApplication = "Помощник диктовки";
constexpr const char* kReason = "вставка надиктованного текста в активное окно";

std::optional<std::string> keymapText(std::uint32_t format, int fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) return std::nullopt;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return std::nullopt;
    const auto* begin = static_cast<const char*>(mapped);
    std::string text(begin, begin + size - 1);  // the last byte is its terminating NUL
    munmap(mapped, size);
    return text;
}

void ignoreEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void ignoreLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void ignoreKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ignoreModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ignoreRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

}  // namespace

void FakeInputPaste::keymapArrived(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* self = static_cast<FakeInputPaste*>(data);
    const auto text = keymapText(format, fd, size);
    ::close(fd);
    self->keymap_ = text ? pasteKeymapOf(*text) : std::nullopt;
}

std::unique_ptr<FakeInputPaste> FakeInputPaste::create(WaylandConnection& wayland) {
    const auto offered = wayland.global(org_kde_kwin_fake_input_interface.name);
    if (!offered || offered->version < kKeyboardVersion) return nullptr;
    auto* seat = static_cast<wl_seat*>(wayland.bind(wl_seat_interface, kSeatVersion));
    if (!seat) return nullptr;
    auto* input =
        static_cast<org_kde_kwin_fake_input*>(wayland.bind(org_kde_kwin_fake_input_interface, kKeyboardVersion));
    std::unique_ptr<FakeInputPaste> paste(new FakeInputPaste(wayland, input, seat, wl_seat_get_keyboard(seat)));
    static const wl_keyboard_listener listener{&keymapArrived, &ignoreEnter,     &ignoreLeave,
                                               &ignoreKey,     &ignoreModifiers, &ignoreRepeat};
    wl_keyboard_add_listener(paste->keyboard_, &listener, paste.get());
    org_kde_kwin_fake_input_authenticate(input, kApplication, kReason);
    if (!wayland.roundtrip(platform::Clock::now() + kAnswerTimeout) || !paste->keymap_) return nullptr;
    return paste;
}

FakeInputPaste::FakeInputPaste(WaylandConnection& wayland, org_kde_kwin_fake_input* input, wl_seat* seat,
                               wl_keyboard* keyboard)
    : wayland_(wayland), input_(input), seat_(seat), keyboard_(keyboard) {}

FakeInputPaste::~FakeInputPaste() {
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(keyboard_);
    } else {
        wl_keyboard_destroy(keyboard_);
    }
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(input_));  // the protocol has no destructor request
    wl_proxy_destroy(reinterpret_cast<wl_proxy*>(seat_));
    wayland_.dispatchPending();  // sends the requests while the compositor is there to hear them
}

std::string FakeInputPaste::pasteShortcutName() {
    return X11PasteKeystroke::nameOf(X11PasteKeystroke::Shortcut::controlV);
}

void FakeInputPaste::sendPaste() {
    if (!wayland_.usable() || !keymap_) return;
    // KWin works the modifiers out from the keys, as from a physical keyboard's.
    for (const auto& event : pasteKeyEvents(*keymap_, false)) {
        org_kde_kwin_fake_input_keyboard_key(
            input_, event.key, event.pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    wayland_.roundtrip(platform::Clock::now() + kAnswerTimeout);
}

}  // namespace linuxlayer
