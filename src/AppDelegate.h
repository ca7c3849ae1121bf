#pragma once
// Owns the three long-lived components, wires them to each other and to the parent,
// and turns every command of the parent into calls on them.
#include <vector>

#include "Coordinator.h"
#include "HotkeyManager.h"
#include "ParentProtocol.h"
#include "Tray.h"
#include "platform/Desktop.h"

class AppDelegate {
public:
    // Commands are read from `parentInput`, the helper's standard input unless a test says otherwise;
    // what happened goes to `parent`. Both must outlive the delegate.
    AppDelegate(platform::Desktop& desktop, ParentEvents& parent, int parentInput = 0);
    // Stops the parent link's reader, which posts into the loop, before the loop can go.
    ~AppDelegate();

    // The start-up steps, in their order; ends by sending `ready`.
    void start();
    // Every way out comes here: `quit`, end of input and the system's termination requests.
    // Runs the termination steps once, then stops the loop.
    void requestTermination();

    // The target of the parent link; main thread only.
    void handle(const Json& message);

    // The recent list of a `recent` command: objects only, empty texts skipped, id 0 by default.
    static std::vector<RecentItem> recentItems(const Json& message);

private:
    void applyHotkeys(const Config& config);
    void warnAboutHotkey(const std::string& text);

    platform::Desktop& desktop_;
    ParentEvents& parent_;
    int parentInput_;
    HotkeyManager hotkeys_;
    Coordinator coordinator_;
    Tray tray_;
    bool terminating_ = false;
};
