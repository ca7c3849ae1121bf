#pragma once
// The desktop around the helper: which program is in front, bringing one back, the screens,
// the pointer, and where temporary files belong.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

// One run of a program. A pid alone is not an identity: a program that quit and started again,
// or a reused pid, is another instance.
struct Application {
    std::int64_t pid = 0;
    std::string instance;              // tells two runs under one pid apart (e.g. process start time)
    std::optional<std::string> name;   // display name; nothing when the program has none
    std::optional<std::string> appID;  // stable identifier of the program (desktop entry id)
    bool operator==(const Application&) const = default;
};

// Frames in desktop coordinates (Geometry.h). `visibleFrame` leaves out panels and docks.
struct Screen {
    std::string name;
    Rect frame;
    Rect visibleFrame;
    bool operator==(const Screen&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The program owning the active window; nothing when no window is active.
    virtual std::optional<Application> frontmostApplication() = 0;
    // True once that instance has ended; a pid now held by another instance counts as ended.
    virtual bool isTerminated(const Application& app) = 0;
    // Asks the desktop to bring the program's window to the front. Returns at once; the change
    // shows later in frontmostApplication().
    virtual void activate(const Application& app) = 0;

    // The first screen is the primary one; empty without any screen.
    virtual std::vector<Screen> screens() = 0;
    // The screen the user works on: the one holding the active window, else the pointer.
    virtual std::optional<Screen> mainScreen() = 0;
    virtual Point mouseLocation() = 0;

    // The per-user directory for temporary files, without a trailing slash.
    virtual std::string temporaryDirectory() = 0;
};

}  // namespace platform
