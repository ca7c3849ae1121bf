#pragma once
// A window's program as the workspace reports it, the same on every window system: its process,
// and its name and id from the desktop entry that matches its window's class, else that class.
#include <optional>
#include <string>

#include "platform/Workspace.h"
#include "platform/linux/system/DesktopEntries.h"
#include "platform/linux/system/ProcessIdentity.h"

namespace linuxlayer {

// `windowClass` and `windowInstance` are X11's WM_CLASS parts; a Wayland window gives its app id
// as both.
platform::Application applicationOf(const std::optional<ProcessIdentity>& process, DesktopEntries& entries,
                                    const std::string& windowClass, const std::string& windowInstance);

// The process an application names; nothing when it names none (no pid, or no start time).
std::optional<ProcessIdentity> processOf(const platform::Application& app);

}  // namespace linuxlayer
