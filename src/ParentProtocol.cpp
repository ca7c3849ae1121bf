/*
 * Builds a JSON object for each event and passes it to send(), which serializes it and hands the
 * finished string to send_. The "type" member tells the parent which event it reads, and the other
 * members depend on that type. The helpers in the unnamed namespace turn enums and capability
 * states into words and nested objects. Nothing is remembered between calls, so events leave in
 * the order the callers make them.
 */
#include "ParentProtocol.h"

namespace {

Json event(const char* type) { return Json{{"type", type}}; }

const char* name(ParentEvents::Permission what) {
    switch (what) {
        case ParentEvents::Permission::microphone: return "microphone";
        case ParentEvents::Permission::accessibility: return "accessibility";
    }
    // Reached only with a value that no case names; flowing off the end of the function would be
    // undefined behaviour.
    return "";
}

// The report's words on the wire, one table each: the parent reads these names.
constexpr std::pair<platform::Capability, const char*> capabilityNames[] = {
    {platform::Capability::hotkeys, "hotkeys"},     {platform::Capability::paste, "paste"},
    {platform::Capability::clipboard, "clipboard"}, {platform::Capability::focus, "focus"},
    {platform::Capability::indicator, "indicator"},
};
constexpr std::pair<platform::Remedy, const char*> remedyNames[] = {
    {platform::Remedy::consent, "consent"},
    {platform::Remedy::setting, "setting"},
    {platform::Remedy::login, "login"},
    {platform::Remedy::nothing, "nothing"},
};

// A working capability reports just its backend and that it works. One that does not also says
// what it needs and why: with works false and needs at Remedy::login, the entry gains "needs":
// "login" and the state's message.
Json capability(const platform::CapabilityState& state) {
    Json entry{{"backend", state.backend}, {"works", state.works}};
    if (state.works) return entry;
    // Set before the search, so the member is present even if the table has no word for the
    // remedy.
    entry["needs"] = "nothing";
    for (const auto& [remedy, word] : remedyNames) {
        if (remedy == state.needs) entry["needs"] = word;
    }
    entry["message"] = state.message;
    return entry;
}

Json desktopMember(const platform::CapabilityStates& states) {
    // Starts as an explicit object because a default Json is null: an empty map must give {}. A
    // capability absent from the map is left out, not reported as failing.
    Json members = Json::object();
    for (const auto& [what, word] : capabilityNames) {
        if (const auto it = states.find(what); it != states.end()) members[word] = capability(it->second);
    }
    return members;
}

}  // namespace

void ParentProtocol::send(const Json& message) {
    // Names read from the desktop (window classes, device names) are bytes of no promised encoding;
    // a message lost for one stray byte would leave the parent waiting for audio that never comes.
    std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The dump has no indentation and escapes line feeds inside strings, so this is the only raw
    // one and marks the message's end.
    line.push_back('\n');
    send_(std::move(line));
}

void ParentProtocol::ready(bool accessibility, const platform::CapabilityStates& desktop) {
    send({{"type", "ready"}, {"accessibility", accessibility}, {"desktop", desktopMember(desktop)}});
}

void ParentProtocol::permissions(bool accessibility, const platform::CapabilityStates& desktop) {
    send({{"type", "permissions"}, {"accessibility", accessibility}, {"desktop", desktopMember(desktop)}});
}

void ParentProtocol::devices(const std::vector<AudioInputDevice>& items, const std::string& defaultTitle) {
    // An explicit array, so that no devices gives [] and not null.
    Json list = Json::array();
    for (const auto& device : items) list.push_back({{"uid", device.uid}, {"name", device.name}});
    send({{"type", "devices"}, {"items", std::move(list)}, {"defaultTitle", defaultTitle}});
}

void ParentProtocol::warning(const std::string& message) { send({{"type", "warning"}, {"message", message}}); }

void ParentProtocol::permissionNeeded(Permission what) { send({{"type", "permission_needed"}, {"what", name(what)}}); }

void ParentProtocol::recordingStarted(const std::string& app) { send({{"type", "recording_started"}, {"app", app}}); }

void ParentProtocol::audioReady(const std::string& id, const std::string& path, double duration, const std::string& app,
                                const std::string& bundleId) {
    send({{"type", "audio_ready"},
          {"id", id},
          {"path", path},
          {"duration", duration},
          {"app", app},
          {"bundleId", bundleId}});
}

void ParentProtocol::cancelled(const std::string& reason) { send({{"type", "cancelled"}, {"reason", reason}}); }

// Shares its type with notInserted(): "ok" tells them apart, true coming with "app" and false with
// "reason".
void ParentProtocol::inserted(const std::string& app) { send({{"type", "inserted"}, {"ok", true}, {"app", app}}); }

void ParentProtocol::notInserted(const std::string& reason) {
    send({{"type", "inserted"}, {"ok", false}, {"reason", reason}});
}

void ParentProtocol::openSettings() { send(event("open_settings")); }
void ParentProtocol::openApp() { send(event("open_app")); }
void ParentProtocol::openTranscripts() { send(event("open_transcripts")); }
void ParentProtocol::openAccessibilityHelp() { send(event("open_accessibility_help")); }
