// Drives the real X11 desktop ports from a test script: one JSON command per line on standard
// input, one JSON answer per line on standard output (an answer that comes later, such as the
// end of a fetch wait, carries the command's "id").
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "../ClipboardCommands.h"
#include "../StdinLineLoop.h"
#include "platform/linux/LinuxDesktop.h"

namespace {

using nlohmann::json;

json rect(const std::optional<platform::Rect>& r) {
    if (!r) return nullptr;
    return {{"x", r->x}, {"y", r->y}, {"width", r->width}, {"height", r->height}};
}

json screen(const platform::Screen& s) {
    return {{"name", s.name}, {"frame", rect(s.frame)}, {"visible", rect(s.visibleFrame)}};
}

class Driver {
public:
    explicit Driver(platform::Desktop& desktop) : d_(desktop), clipboard_(desktop.clipboard) {}

    json run(const json& command) {
        const auto name = command.value("cmd", "");
        if (auto answer = clipboard_.run(name, command)) return *answer;
        if (name == "paste") {
            d_.keySynth.sendPaste();
            return {{"ok", true}};
        }
        if (name == "shortcut") return {{"shortcut", d_.keySynth.pasteShortcutName()}};
        if (name == "await_fetch") {
            const auto id = command.value("id", 0);
            d_.clipboard.whenTextFetched(std::chrono::milliseconds(command.value("limit_ms", 0)), [id](bool fetched) {
                std::cout << json{{"id", id}, {"fetched", fetched}}.dump() << std::endl;
            });
            return {{"ok", true}};
        }
        if (name == "frontmost") return application(d_.workspace.frontmostApplication());
        if (name == "terminated") return {{"terminated", d_.workspace.isTerminated(fromJson(command))}};
        if (name == "activate") {
            d_.workspace.activate(fromJson(command));
            return {{"ok", true}};
        }
        if (name == "screens") {
            json list = json::array();
            for (const auto& s : d_.workspace.screens()) list.push_back(screen(s));
            const auto main = d_.workspace.mainScreen();
            return {{"screens", list}, {"main", main ? screen(*main) : json(nullptr)}};
        }
        if (name == "mouse") {
            const auto p = d_.workspace.mouseLocation();
            return {{"x", p.x}, {"y", p.y}};
        }
        if (name == "temp_dir") return {{"dir", d_.workspace.temporaryDirectory()}};
        if (name == "focus") return focus();
        if (name == "focused_window") {
            const auto window = d_.focusReader.focusedWindow(command.value("pid", std::int64_t{0}));
            return {{"frame", window ? rect(d_.focusReader.frame(*window)) : json(nullptr)}};
        }
        if (name == "same_as_saved") {
            const auto now = d_.focusReader.focusedElement();
            return {{"same", now && saved_element_ && d_.focusReader.same(*now, *saved_element_)}};
        }
        if (name == "refocus") {
            if (saved_element_) d_.focusReader.focus(*saved_element_);
            return {{"ok", saved_element_.has_value()}};
        }
        if (name == "saved_role") {
            const auto role = saved_element_ ? d_.focusReader.role(*saved_element_) : std::nullopt;
            return {{"role", role ? json(*role) : json(nullptr)}};
        }
        return {{"error", "unknown command"}};
    }

private:
    json focus() {
        saved_element_ = d_.focusReader.focusedElement();
        if (!saved_element_) return {{"element", nullptr}};
        auto& reader = d_.focusReader;
        const auto window = reader.windowOf(*saved_element_);
        const auto role = reader.role(*saved_element_);
        return {{"element",
                 {{"role", role ? json(*role) : json(nullptr)},
                  {"frame", rect(reader.frame(*saved_element_))},
                  {"caret", rect(reader.selectionBounds(*saved_element_))},
                  {"window_frame", window ? rect(reader.frame(*window)) : json(nullptr)}}}};
    }

    static json application(const std::optional<platform::Application>& app) {
        if (!app) return {{"app", nullptr}};
        return {{"app",
                 {{"pid", app->pid},
                  {"instance", app->instance},
                  {"name", app->name ? json(*app->name) : json(nullptr)},
                  {"bundle_id", app->appID ? json(*app->appID) : json(nullptr)}}}};
    }

    static platform::Application fromJson(const json& command) {
        platform::Application app;
        app.pid = command.value("pid", std::int64_t{0});
        app.instance = command.value("instance", "");
        return app;
    }

    platform::Desktop& d_;
    ClipboardCommands clipboard_;
    std::optional<platform::Element> saved_element_;
};

}  // namespace

int main(int argc, char** argv) {
    linuxlayer::LinuxDesktop layer(argc, argv);
    Driver driver(layer.desktop());
    runStdinLineLoop(layer, json{{"ready", true}}.dump(), [&](const std::string& line) {
        const auto command = json::parse(line, nullptr, false);
        auto answer = command.is_object() ? driver.run(command) : json{{"error", "not an object"}};
        if (command.is_object() && command.contains("id")) answer["id"] = command["id"];
        return answer.dump();
    });
}
