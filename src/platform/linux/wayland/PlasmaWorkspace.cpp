#include "platform/linux/wayland/PlasmaWorkspace.h"

#include <QLocale>

#include "platform/linux/system/RunningApplication.h"

namespace linuxlayer {

namespace {

platform::Screen screenOf(const WaylandOutputs::Output& output) { return {output.name, output.frame, output.frame}; }

}  // namespace

PlasmaWorkspace::PlasmaWorkspace(WaylandConnection& wayland, PlasmaWindows& windows)
    : windows_(windows),
      outputs_(wayland),
      entries_(DesktopEntries::defaultDirectories(), QLocale::system().name().toStdString()) {}

std::optional<platform::Application> PlasmaWorkspace::frontmostApplication() {
    const auto& model = windows_.model();
    const auto* window = model.active();
    if (!window || window->pid <= 0) return std::nullopt;
    const auto process = ProcessIdentity::of(static_cast<pid_t>(window->pid));
    // KWin's app id is the desktop entry's name where it knows one, else the window's class; its
    // resource name is an X window's instance.
    const auto& instance = window->resourceName.empty() ? window->appId : window->resourceName;
    auto app = applicationOf(process, entries_, window->appId, instance);
    lastWindow_[{app.pid, app.instance}] = model.activeUuid();
    return app;
}

bool PlasmaWorkspace::hasWindow(const platform::Application& app) {
    const auto last = lastWindow_.find({app.pid, app.instance});
    return last != lastWindow_.end() && windows_.model().find(last->second);
}

// KWin gives the focus to what its window management asks for, without a check for focus
// stealing.
void PlasmaWorkspace::activate(const platform::Application& app) {
    const auto& model = windows_.model();
    if (const auto last = lastWindow_.find({app.pid, app.instance}); last != lastWindow_.end()) {
        if (model.find(last->second)) return windows_.activate(last->second);
    }
    // That window is gone, or was never seen: the one of the program's it had in front last.
    std::string uuid;
    if (model.ofProcess(app.pid, &uuid)) windows_.activate(uuid);
}

// KWin tells a plain client of no primary output: the order of the outputs' appearance stands for it.
std::vector<platform::Screen> PlasmaWorkspace::screens() {
    std::vector<platform::Screen> screens;
    for (const auto& output : outputs_.all()) screens.push_back(screenOf(*output));
    return screens;
}

// The screen of the active window's centre, else the first.
std::optional<platform::Screen> PlasmaWorkspace::mainScreen() {
    const auto* window = windows_.model().active();
    const auto* output = outputs_.holding(window ? window->frame.center() : platform::Point{});
    return output ? std::optional(screenOf(*output)) : std::nullopt;
}

platform::Point PlasmaWorkspace::mouseLocation() {
    const auto main = mainScreen();
    return main ? main->frame.center() : platform::Point{};
}

}  // namespace linuxlayer
