#pragma once
// Owns the three long-lived components, wires them to each other and to the parent,
// and turns every command of the parent into calls on them.
#include "Coordinator.h"
#include "HotkeyManager.h"
#include "ParentCommands.h"
#include "Tray.h"
#include "platform/Desktop.h"
#include "platform/ParentLink.h"

class AppDelegate {
public:
    // Commands come over `link`; what happened goes to `parent`. All three must outlive the delegate.
    AppDelegate(platform::Desktop& desktop, platform::ParentLink& link, ParentEvents& parent);
    // Stops the parent link's reading, which reaches into the delegate, before the delegate goes.
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The start-up steps, in their order; ends by sending `ready`.
    void start();
    // Every way out comes here: `quit`, end of input and the system's termination requests.
    // Runs the termination steps once, then stops the loop.
    void requestTermination();

private:
    void handle(const ParentCommand& command);
    void act(const command::Configure& command);
    void act(const command::Status& command);
    void act(const command::Result& command);
    void act(const command::Error& command);
    void act(const command::Toggle& command);
    void act(const command::SuspendHotkeys& command);
    void act(const command::Permissions& command);
    void act(const command::ListDevices& command);
    void act(const command::RequestAccessibility& command);
    void act(const command::Recent& command);
    void act(const command::Quit& command);
    void endOfInput();
    void applyHotkeys(const Config& config);
    void warnAboutHotkey(const std::string& text);

    platform::Desktop& desktop_;
    platform::ParentLink& link_;
    ParentEvents& parent_;
    HotkeyManager hotkeys_;
    Coordinator coordinator_;
    Tray tray_;
    bool terminating_ = false;
};
