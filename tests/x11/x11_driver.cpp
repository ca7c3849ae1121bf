// Drives the real X11 desktop ports from a test script: one JSON command per line on standard
// input, one JSON answer per line on standard output (an answer that comes later, such as the
// end of a fetch wait, carries the command's "id").
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "../ClipboardCommands.h"
#include "../StdinLineLoop.h"
#include "../WorkspaceCommands.h"
#include "platform/linux/LinuxDesktop.h"

namespace {

using nlohmann::json;

class Driver {
public:
    explicit Driver(platform::Desktop& desktop)
        : d_(desktop), clipboard_(desktop.clipboard), workspace_(desktop.workspace, desktop.focusReader) {}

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
        if (auto answer = workspace_.run(name, command)) return *answer;
        return {{"error", "unknown command"}};
    }

private:
    platform::Desktop& d_;
    ClipboardCommands clipboard_;
    WorkspaceCommands workspace_;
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
