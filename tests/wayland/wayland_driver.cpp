// Drives the Wayland data-control clipboard from a test script, on a connection of its own: one
// JSON command per line on standard input, one JSON answer per line on standard output (the
// clipboard commands of tests/ClipboardCommands.h). Its first line says whether the compositor
// offered data control; without it the driver answers nothing more and ends with its input.
#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "../ClipboardCommands.h"
#include "../StdinLineLoop.h"
#include "platform/linux/qt/QtRunLoop.h"
#include "platform/linux/wayland/DataControlClipboard.h"
#include "platform/linux/wayland/WaylandConnection.h"

int main(int argc, char** argv) {
    using nlohmann::json;
    QCoreApplication app(argc, argv);
    linuxlayer::QtRunLoop loop;
    linuxlayer::WaylandConnection wayland;
    const auto clipboard = linuxlayer::DataControlClipboard::create(wayland, loop);
    std::optional<ClipboardCommands> commands;
    if (clipboard) commands.emplace(*clipboard);
    runStdinLineLoop(
        loop, [] { QCoreApplication::exec(); }, json{{"ready", clipboard != nullptr}}.dump(),
        [&](const std::string& line) {
            const auto command = json::parse(line, nullptr, false);
            std::optional<json> answer;
            if (command.is_object() && commands) answer = commands->run(command.value("cmd", ""), command);
            if (!answer) answer = json{{"error", "unknown command"}};
            if (command.is_object() && command.contains("id")) (*answer)["id"] = command["id"];
            return answer->dump();
        });
}
