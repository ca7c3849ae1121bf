#include "platform/linux/wayland/SwayWorkspace.h"

#include <QLocale>

#include "platform/linux/system/RunningApplication.h"
#include "platform/linux/wayland/SwayTree.h"

namespace linuxlayer {

using nlohmann::json;

namespace {

std::string stringAt(const json& node, const char* key) {
    const auto value = node.find(key);
    return value != node.end() && value->is_string() ? value->get<std::string>() : std::string();
}

// The area the output's current workspace gets: the output less what bars and panels reserve.
platform::Rect usableArea(const json& workspaces, const json& output, const platform::Rect& frame) {
    const auto current = stringAt(output, "current_workspace");
    if (!workspaces.is_array()) return frame;
    for (const auto& workspace : workspaces) {
        if (stringAt(workspace, "name") == current && stringAt(workspace, "output") == stringAt(output, "name")) {
            return swaytree::rectOf(workspace);
        }
    }
    return frame;
}

}  // namespace

SwayWorkspace::SwayWorkspace(SwayIpc& ipc)
    : ipc_(ipc), entries_(DesktopEntries::defaultDirectories(), QLocale::system().name().toStdString()) {}

std::optional<platform::Application> SwayWorkspace::frontmostApplication() {
    const auto tree = ipc_.request(swayipc::getTree);
    if (!tree) return std::nullopt;
    const auto* view = swaytree::focusedView(*tree);
    if (!view) return std::nullopt;
    const auto process = ProcessIdentity::of(static_cast<pid_t>(*swaytree::pidOf(*view)));
    // A Wayland window names its program by its app id; an X one under Xwayland by its WM_CLASS.
    auto windowClass = stringAt(*view, "app_id"), windowInstance = windowClass;
    if (const auto x = view->find("window_properties"); windowClass.empty() && x != view->end() && x->is_object()) {
        windowClass = stringAt(*x, "class");
        windowInstance = stringAt(*x, "instance");
    }
    auto app = applicationOf(process, entries_, windowClass, windowInstance);
    if (const auto id = view->find("id"); id != view->end() && id->is_number_integer()) {
        lastWindow_[{app.pid, app.instance}] = id->get<std::int64_t>();
    }
    return app;
}

bool SwayWorkspace::hasWindow(const platform::Application& app) {
    const auto last = lastWindow_.find({app.pid, app.instance});
    if (last == lastWindow_.end()) return false;
    const auto tree = ipc_.request(swayipc::getTree);
    return tree && swaytree::find(*tree, [id = last->second](const json& node) { return node.value("id", -1) == id; });
}

bool SwayWorkspace::run(const std::string& command) {
    const auto reply = ipc_.request(swayipc::runCommand, command);
    return reply && reply->is_array() && !reply->empty() && reply->front().value("success", false);
}

// Sway focuses what a command names without any check for focus stealing.
void SwayWorkspace::activate(const platform::Application& app) {
    if (const auto last = lastWindow_.find({app.pid, app.instance}); last != lastWindow_.end()) {
        if (run("[con_id=" + std::to_string(last->second) + "] focus")) return;
    }
    // That window is gone (sway never reuses an id), or was never seen: any of the program's.
    if (app.pid > 0) run("[pid=" + std::to_string(app.pid) + "] focus");
}

std::pair<std::vector<platform::Screen>, std::optional<platform::Screen>> SwayWorkspace::outputs() {
    std::pair<std::vector<platform::Screen>, std::optional<platform::Screen>> result;
    const auto outputs = ipc_.request(swayipc::getOutputs);
    if (!outputs || !outputs->is_array()) return result;
    const auto workspaces = ipc_.request(swayipc::getWorkspaces).value_or(json());
    for (const auto& output : *outputs) {
        if (!output.is_object() || !output.value("active", false)) continue;
        const auto frame = swaytree::rectOf(output);
        result.first.push_back({stringAt(output, "name"), frame, usableArea(workspaces, output, frame)});
        if (output.value("focused", false)) result.second = result.first.back();
    }
    return result;
}

// Sway has no primary output: its own order, that of the outputs' appearance, stands for it.
std::vector<platform::Screen> SwayWorkspace::screens() { return outputs().first; }

// The focused output is the one of the focused workspace, which holds the active window if any.
std::optional<platform::Screen> SwayWorkspace::mainScreen() { return outputs().second; }

platform::Point SwayWorkspace::mouseLocation() {
    const auto main = mainScreen();
    return main ? main->frame.center() : platform::Point{};
}

}  // namespace linuxlayer
