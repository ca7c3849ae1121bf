#pragma once
// The workspace on X11 with an EWMH window manager: the program of _NET_ACTIVE_WINDOW, bringing
// a program's window back, the screens (from Qt) and the pointer.
#include <map>
#include <optional>

#include <xcb/xcb.h>

#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/system/LinuxWorkspace.h"

namespace linuxlayer {

class XcbConnection;

class X11Workspace final : public LinuxWorkspace {
public:
    explicit X11Workspace(XcbConnection& x);
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    std::optional<platform::Application> frontmostApplication() override;
    void activate(const platform::Application& app) override;
    std::vector<platform::Screen> screens() override;
    std::optional<platform::Screen> mainScreen() override;
    platform::Point mouseLocation() override;

    // The pid of the client that created `window`: from X-Resource, else _NET_WM_PID.
    std::optional<std::int64_t> pidOf(xcb_window_t window);

private:
    bool hasWindow(const platform::Application& app) override;
    std::optional<xcb_window_t> windowOf(const platform::Application& app);
    bool belongsTo(xcb_window_t window, const platform::Application& app);
    xcb_timestamp_t serverTime();

    XcbConnection& x_;
    DesktopEntries entries_;
    xcb_window_t timeWindow_;  // ours, for asking the server what time it is
    // The window each program was last seen in front with, to bring back that same window.
    std::map<std::pair<std::int64_t, std::string>, xcb_window_t> lastWindow_;
};

}  // namespace linuxlayer
