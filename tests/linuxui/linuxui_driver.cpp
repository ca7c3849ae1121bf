// Drives the real Linux desktop ports from a test script: one command per line on standard
// input, one answer line on standard output. Events that arrive on their own (sleep) are
// printed as lines too.
#include <chrono>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QSocketNotifier>

#include "MediaController.h"
#include "platform/linux/LinuxDesktop.h"

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string list(const std::vector<std::string>& items) {
    std::string out = "[";
    for (const auto& item : items) out += (out.size() > 1 ? "," : "") + quoted(item);
    return out + "]";
}

const char* statusName(std::optional<platform::PlaybackStatus> status) {
    if (!status) return "none";
    switch (*status) {
    case platform::PlaybackStatus::playing: return "playing";
    case platform::PlaybackStatus::paused: return "paused";
    case platform::PlaybackStatus::stopped: return "stopped";
    }
    return "none";
}

const char* flag(bool value) { return value ? "true" : "false"; }

class Driver {
public:
    explicit Driver(platform::Desktop& desktop) : desktop_(desktop), media_(desktop) {}

    // The answer to one command line; empty for an unknown command.
    std::string run(const std::vector<std::string>& w) {
        const auto& name = w.at(0);
        const std::string arg = w.size() > 1 ? w[1] : "";
        if (name == "players") {
            std::vector<std::string> out;
            for (const auto& player : desktop_.musicPlayers.players()) out.push_back(player.id + " " + player.name);
            return list(out);
        }
        if (name == "status") return statusName(desktop_.musicPlayers.status(arg));
        if (name == "pause") return flag(desktop_.musicPlayers.pause(arg));
        if (name == "play") return flag(desktop_.musicPlayers.play(arg));
        if (name == "playing") return list(desktop_.outputAudio.playingProcesses());
        if (name == "muted") {
            const auto muted = desktop_.outputAudio.defaultOutputMuted();
            return muted ? flag(*muted) : "none";
        }
        if (name == "mute") return flag(desktop_.outputAudio.setDefaultOutputMuted(arg == "1"));
        if (name == "sound") {
            desktop_.sounds.play(arg);
            return "ok";
        }
        if (name == "media-pause") return flag(media_.pauseIfPlaying());
        if (name == "media-resume") {
            media_.resumeIfPausedByUs();
            return "ok";
        }
        if (name == "watch-sleep") {
            // The clock reading lets a test check that the inhibitor outlived the handler.
            desktop_.sleep.onWillSleep([] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                std::cout << "will-sleep " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << std::endl;
            });
            return "ok";
        }
        return {};
    }

private:
    platform::Desktop& desktop_;
    MediaController media_;
};

}  // namespace

int main(int argc, char** argv) {
    linuxlayer::LinuxDesktop layer(argc, argv);
    Driver driver(layer.desktop());
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const auto got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            layer.desktop().loop.stop();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const auto line = words(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (line.empty()) continue;
            const auto answer = driver.run(line);
            std::cout << (answer.empty() ? "unknown" : answer) << std::endl;
        }
    });
    std::cout << "ready" << std::endl;
    layer.run();
}
