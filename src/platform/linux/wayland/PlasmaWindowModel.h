#pragma once
// KWin's windows as its window management streams them: each announced by its uuid, then its
// title, app id, pid, place and state flags, changed as they change, until it is unmapped. Plain
// data, filled by PlasmaWindows from the compositor's events, so that the rules about which window
// is active and which one a program has can be followed event by event.
#include <cstdint>
#include <map>
#include <string>

#include "platform/Geometry.h"

namespace linuxlayer {

struct PlasmaWindow {
    std::string title;
    std::string appId;         // the desktop entry's name where KWin knows it, else the window class
    std::string resourceName;  // WM_CLASS's instance of an X window, the executable's name of a Wayland one
    std::int64_t pid = 0;
    platform::Rect frame;  // with KWin's decorations, in logical pixels of the desktop
    std::uint32_t state = 0;
    bool complete = false;         // everything KWin knew at first has arrived
    std::uint64_t lastActive = 0;  // when the window last became active; 0 when never
};

class PlasmaWindowModel {
public:
    // org_kde_plasma_window_management.state
    static constexpr std::uint32_t kActive = 1U << 0, kMinimized = 1U << 1;

    void mapped(const std::string& uuid);
    void unmapped(const std::string& uuid);
    void initialState(const std::string& uuid);
    void titleChanged(const std::string& uuid, std::string title);
    void appIdChanged(const std::string& uuid, std::string appId);
    void resourceNameChanged(const std::string& uuid, std::string name);
    void pidChanged(const std::string& uuid, std::int64_t pid);
    void geometryChanged(const std::string& uuid, const platform::Rect& frame);
    void stateChanged(const std::string& uuid, std::uint32_t state);

    // The window with the keyboard focus, once KWin has told all about it; null when none has it.
    const PlasmaWindow* active() const;
    const std::string& activeUuid() const { return active_; }
    // A known window by its uuid, or null.
    const PlasmaWindow* find(const std::string& uuid) const;
    // A window of the program `pid`: the one it had active last, else any of its windows; null
    // when it has none. Its uuid goes to `uuid`.
    const PlasmaWindow* ofProcess(std::int64_t pid, std::string* uuid = nullptr) const;

private:
    PlasmaWindow* known(const std::string& uuid);

    std::map<std::string, PlasmaWindow> windows_;
    std::string active_;
    std::uint64_t activations_ = 0;
};

}  // namespace linuxlayer
