#pragma once
// Programs, the front window, screens and the pointer of the simulated desktop.
#include <optional>
#include <string>
#include <vector>

#include "platform/Workspace.h"
#include "platform/sim/SimRunLoop.h"

namespace sim {

class SimWorkspace final : public platform::Workspace {
public:
    explicit SimWorkspace(SimRunLoop& loop);
    ~SimWorkspace() override;
    SimWorkspace(const SimWorkspace&) = delete;
    SimWorkspace& operator=(const SimWorkspace&) = delete;

    // Starts a program (not in front). A pid that ran before gets a new instance.
    platform::Application launch(const std::string& name, const std::string& appID, std::int64_t pid);
    // Ends a program; it leaves the front if it was there.
    void quit(const platform::Application& app);
    // What the user does: clicks another program's window (nothing: no active window).
    void bringToFront(const std::optional<platform::Application>& app);

    // How the desktop answers activate(): the program comes forward after `activationDelay`,
    // or, with `activationHonoured` false, never.
    bool activationHonoured = true;
    platform::Duration activationDelay = std::chrono::milliseconds(100);
    std::vector<platform::Application> activations;

    // One 1440×900 screen by default, a 25-pixel bar along its top.
    std::vector<platform::Screen> screenList;
    std::optional<std::size_t> mainScreenIndex = 0;
    platform::Point mouse{720, 450};
    // A private directory made for this desktop and removed with it.
    std::string tempDir;

    std::optional<platform::Application> frontmostApplication() override { return frontmost_; }
    bool isTerminated(const platform::Application& app) override;
    void activate(const platform::Application& app) override;
    std::vector<platform::Screen> screens() override { return screenList; }
    std::optional<platform::Screen> mainScreen() override;
    platform::Point mouseLocation() override { return mouse; }
    std::string temporaryDirectory() override { return tempDir; }

private:
    SimRunLoop& loop_;
    std::vector<platform::Application> running_;
    std::optional<platform::Application> frontmost_;
    int launches_ = 0;
};

}  // namespace sim
