/*
 * Keeps a record per window uuid, updated by one call per event, and answers which window is
 * active and which belongs to a process. mapped must come first for a uuid, since changes to an
 * unknown one are dropped. active and ofProcess pass over a window until initialState has marked
 * it complete, while find returns it regardless.
 */
#include "platform/linux/wayland/PlasmaWindowModel.h"

#include <utility>

namespace linuxlayer {

PlasmaWindow* PlasmaWindowModel::known(const std::string& uuid) {
    const auto found = windows_.find(uuid);
    return found == windows_.end() ? nullptr : &found->second;
}

const PlasmaWindow* PlasmaWindowModel::find(const std::string& uuid) const {
    const auto found = windows_.find(uuid);
    return found == windows_.end() ? nullptr : &found->second;
}

// A repeated announcement leaves the existing record as it is.
void PlasmaWindowModel::mapped(const std::string& uuid) { windows_.try_emplace(uuid); }

void PlasmaWindowModel::unmapped(const std::string& uuid) {
    windows_.erase(uuid);
    if (active_ == uuid) active_.clear();
}

void PlasmaWindowModel::initialState(const std::string& uuid) {
    if (auto* window = known(uuid)) window->complete = true;
}

void PlasmaWindowModel::titleChanged(const std::string& uuid, std::string title) {
    if (auto* window = known(uuid)) window->title = std::move(title);
}

void PlasmaWindowModel::appIdChanged(const std::string& uuid, std::string appId) {
    if (auto* window = known(uuid)) window->appId = std::move(appId);
}

void PlasmaWindowModel::resourceNameChanged(const std::string& uuid, std::string name) {
    if (auto* window = known(uuid)) window->resourceName = std::move(name);
}

void PlasmaWindowModel::pidChanged(const std::string& uuid, std::int64_t pid) {
    if (auto* window = known(uuid)) window->pid = pid;
}

void PlasmaWindowModel::geometryChanged(const std::string& uuid, const platform::Rect& frame) {
    if (auto* window = known(uuid)) window->frame = frame;
}

// KWin may tell the new active window before the old one has lost the flag: the latest to gain it
// is the active one, and an old one that loses it later leaves it so.
void PlasmaWindowModel::stateChanged(const std::string& uuid, std::uint32_t state) {
    auto* window = known(uuid);
    if (!window) return;
    const bool wasActive = (window->state & kActive) != 0;
    window->state = state;
    if (state & kActive) {
        // Activations are numbered upwards: A gets 1, then B gets 2. If A loses its flag only now,
        // active_ stays B; if A gains it again, it gets 3.
        if (!wasActive || active_ != uuid) window->lastActive = ++activations_;
        active_ = uuid;
    } else if (active_ == uuid) {
        active_.clear();
    }
}

// While the active window is incomplete this is null, though activeUuid already names it.
const PlasmaWindow* PlasmaWindowModel::active() const {
    const auto* window = find(active_);
    return window && window->complete ? window : nullptr;
}

const PlasmaWindow* PlasmaWindowModel::ofProcess(std::int64_t pid, std::string* uuid) const {
    const PlasmaWindow* best = nullptr;
    for (const auto& [id, window] : windows_) {
        // A pid of 0 is the default of a window whose pid has not come, so it must match nothing.
        if (window.pid != pid || pid <= 0 || !window.complete) continue;
        // Among windows with lastActive 0, 3 and 2 the second wins. On a tie, as when none was
        // ever active, the first in uuid order stays.
        if (!best || window.lastActive > best->lastActive) {
            best = &window;
            if (uuid) *uuid = id;
        }
    }
    return best;
}

}  // namespace linuxlayer
