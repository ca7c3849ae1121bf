/*
 * Answers who is in front from the accessibility bus and where the screens are from the
 * compositor's outputs; the main screen and pointer position both derive from screens(), so its
 * order decides them.
 */
#include "platform/linux/wayland/AtspiWorkspace.h"

#include <QLocale>

#include "platform/linux/atspi/ActiveProgram.h"
#include "platform/linux/system/RunningApplication.h"

namespace linuxlayer {

AtspiWorkspace::AtspiWorkspace(WaylandConnection& wayland)
    : outputs_(wayland), entries_(DesktopEntries::defaultDirectories(), QLocale::system().name().toStdString()) {}

std::optional<platform::Application> AtspiWorkspace::frontmostApplication() {
    const auto program = activeProgram();
    // A process id of zero or less names no single process, so it counts as nobody in front.
    if (!program || program->pid <= 0) return std::nullopt;
    // The name a GTK or Qt program gives the bus is its program name, which is its Wayland app id too.
    return applicationOf(ProcessIdentity::of(static_cast<pid_t>(program->pid)), entries_, program->name, program->name);
}

void AtspiWorkspace::activate(const platform::Application&) {}

std::vector<platform::Screen> AtspiWorkspace::screens() {
    std::vector<platform::Screen> screens;
    // One rectangle fills both areas: no space is taken off for bars or docks.
    for (const auto& output : outputs_.all()) screens.push_back({output->name, output->frame, output->frame});
    return screens;
}

std::optional<platform::Screen> AtspiWorkspace::mainScreen() {
    auto all = screens();
    return all.empty() ? std::nullopt : std::optional(all.front());
}

platform::Point AtspiWorkspace::mouseLocation() {
    const auto main = mainScreen();
    // An output at (1920, 0) sized 1920x1080 gives (2880, 540); without outputs, a default point.
    return main ? main->frame.center() : platform::Point{};
}

}  // namespace linuxlayer
