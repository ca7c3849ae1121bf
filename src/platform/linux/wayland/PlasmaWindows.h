#pragma once
// KWin's window management on our own Wayland connection: the model of its windows, kept up to
// date by its events as the connection reads them, and bringing a window to the front. KWin
// offers it only to a program its desktop entry grants it to (X-KDE-Wayland-Interfaces).
#include <map>
#include <memory>
#include <string>

#include "platform/linux/wayland/PlasmaWindowModel.h"

struct org_kde_plasma_window_management;
struct org_kde_plasma_window;

namespace linuxlayer {

class WaylandConnection;

class PlasmaWindows {
public:
    // Null where the compositor does not offer its window management to us, or too old a one.
    static std::unique_ptr<PlasmaWindows> create(WaylandConnection& wayland);
    ~PlasmaWindows();
    PlasmaWindows(const PlasmaWindows&) = delete;
    PlasmaWindows& operator=(const PlasmaWindows&) = delete;

    // Empty once the compositor is gone.
    const PlasmaWindowModel& model() const;
    // Asks KWin to give the window the focus, out of its minimized state if need be.
    void activate(const std::string& uuid);

    // A window's proxy, the data of its listener.
    struct Handle {
        PlasmaWindows& owner;
        PlasmaWindowModel& model;
        const std::string uuid;
        org_kde_plasma_window* window;
    };

private:
    PlasmaWindows(WaylandConnection& wayland, org_kde_plasma_window_management* manager);
    void announced(const std::string& uuid);
    void listen(Handle& handle);
    void gone(const Handle& handle);

    WaylandConnection& wayland_;
    org_kde_plasma_window_management* manager_;
    std::map<std::string, std::unique_ptr<Handle>> handles_;
    PlasmaWindowModel model_;
    PlasmaWindowModel none_;
};

}  // namespace linuxlayer
