/*
 * Models running programs, the front window and the screens, with a temporary directory that lives
 * as long as the object. launch() and quit() maintain the running list, which isTerminated()
 * consults. activate() changes the front program later, through a timer on the shared loop, so a
 * test must let that loop run to see it.
 */
#include "platform/sim/SimWorkspace.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sim {

SimWorkspace::SimWorkspace(SimRunLoop& loop)
    : screenList{{"sim-1", {0, 0, 1440, 900}, {0, 25, 1440, 875}}}, loop_(loop) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sim-desktop-XXXXXX").string();
    // mkdtemp fills in the X's in place. On failure tempDir stays empty and the destructor removes
    // nothing.
    if (::mkdtemp(pattern.data())) tempDir = pattern;
}

SimWorkspace::~SimWorkspace() {
    std::error_code ignored;
    if (!tempDir.empty()) std::filesystem::remove_all(tempDir, ignored);
}

platform::Application SimWorkspace::launch(const std::string& name, const std::string& appID, std::int64_t pid) {
    platform::Application app{pid, "run-" + std::to_string(++launches_), name, appID};
    running_.push_back(app);
    return app;
}

void SimWorkspace::quit(const platform::Application& app) {
    std::erase(running_, app);
    if (frontmost_ == app) frontmost_.reset();
}

void SimWorkspace::bringToFront(const std::optional<platform::Application>& app) { frontmost_ = app; }

bool SimWorkspace::isTerminated(const platform::Application& app) {
    return std::find(running_.begin(), running_.end(), app) == running_.end();
}

void SimWorkspace::activate(const platform::Application& app) {
    // Recorded even when the request will not be honoured.
    activations.push_back(app);
    if (!activationHonoured) return;
    loop_.startTimer(activationDelay, [this, app] {
        // Checked when the timer fires, since the program may have quit during the delay.
        if (!isTerminated(app)) frontmost_ = app;
    });
}

std::optional<platform::Screen> SimWorkspace::mainScreen() {
    if (!mainScreenIndex || *mainScreenIndex >= screenList.size()) return std::nullopt;
    return screenList[*mainScreenIndex];
}

}  // namespace sim
