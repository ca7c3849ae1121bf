// Drives the real Linux desktop ports from a test script: one command per line on standard
// input, one answer line on standard output ("ready" first). Lines that arrive on their own
// (sleep, button presses, clicks on the backdrop) start with "event ".
//
// Media: players, status ID, pause ID, play ID, playing, muted, mute 0|1, media-pause,
// media-resume. Sounds: sound NAME. Sleep: watch-sleep. Indicator: see panel() below.
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QMouseEvent>
#include <QWidget>

#include "../StdinLineLoop.h"
#include "IndicatorWindow.h"
#include "MediaController.h"
#include "platform/linux/LinuxDesktop.h"
#include "platform/linux/qt/QtIndicatorPanel.h"

namespace {

// Splits at runs of whitespace, so leading or doubled spaces yield no empty words. A blank line
// gives an empty vector, which main answers before it can reach Driver::run.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// Only the quote and the backslash are escaped, so say "hi" becomes "say \"hi\"". Other bytes pass
// through as they are, Cyrillic names included.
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
    // The size passes 1 once something follows the opening bracket, so the comma goes before the
    // second item and later ones. No items gives [].
    for (const auto& item : items) out += (out.size() > 1 ? "," : "") + quoted(item);
    return out + "]";
}

// An empty optional reads as "none", and so does a value outside the enumerators, which falls past
// the switch.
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

// Lines that arrive on their own, not as the answer to a command.
void announce(const std::string& text) { std::cout << "event " << text << std::endl; }

// "listening", "error:Some text", "notice:Some text", ...
std::optional<IndicatorState> parseState(const std::string& written) {
    // Only the first colon divides, so "error:Code: 5" has the kind "error" and the text "Code:
    // 5". Without a colon the whole string is the kind and the text is empty. Kinds other than
    // notice and error ignore the text.
    const auto colon = written.find(':');
    const std::string kind = written.substr(0, colon);
    const std::string text = colon == std::string::npos ? "" : written.substr(colon + 1);
    if (kind == "notice") return IndicatorState::notice(text);
    if (kind == "error") return IndicatorState::error(text);
    if (kind == "hidden") return IndicatorState::hidden();
    if (kind == "listening") return IndicatorState::listening();
    if (kind == "transcribing") return IndicatorState::transcribing();
    if (kind == "postprocessing") return IndicatorState::postprocessing();
    if (kind == "success") return IndicatorState::success();
    if (kind == "successCopied") return IndicatorState::successCopied();
    if (kind == "accessNeeded") return IndicatorState::accessNeeded();
    return std::nullopt;
}

// An ordinary window that reports the clicks it gets, to stand below the panel.
class Backdrop final : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* e) override {
        announce("backdrop-click " + std::to_string(e->globalPosition().x()) + " " +
                 std::to_string(e->globalPosition().y()));
    }
};

// A JSON array in the order x, y, width, height.
std::string rectText(const QRect& r) {
    return "[" + std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
           std::to_string(r.height()) + "]";
}

// Turns command words into calls and results into answer text. Player, output and sound commands
// go straight to the desktop's ports; media-pause, media-resume and the panel commands go through
// the controllers built on those same ports.
class Driver {
public:
    explicit Driver(platform::Desktop& desktop) : desktop_(desktop), media_(desktop), indicator_(desktop) {
        // Both callbacks announce the press and then hide the panel, so a script sees the event
        // and needs no panel-hide of its own. They capture this, so the driver has to stay where
        // it was built.
        indicator_.model().onDismiss = [this] {
            announce("dismissed");
            indicator_.hide(0);
        };
        indicator_.model().onOpenAccessHelp = [this] {
            announce("access-help");
            indicator_.hide(0);
        };
    }

    // The answer to one command line; empty for an unknown command.
    // `rest` is the line after the command word, spaces kept.
    std::string run(const std::vector<std::string>& w, const std::string& rest) {
        // Needs at least one word; at() throws on an empty vector.
        const auto& name = w.at(0);
        const std::string arg = w.size() > 1 ? w[1] : "";
        // These also get the unsplit rest of the line, because the text of a notice or an error
        // may hold spaces.
        if (name.starts_with("panel-") || name == "backdrop") return panel(w, rest);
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
        // Only the exact word 1 mutes; any other argument, or none, unmutes.
        if (name == "mute") return flag(desktop_.outputAudio.setDefaultOutputMuted(arg == "1"));
        if (name == "sound") {
            // Looks the sound up by its name, and "ok" means that play was called, not that
            // anything was heard.
            for (const auto sound : platform::allSounds) {
                if (platform::name(sound) != arg) continue;
                desktop_.sounds.play(sound);
                return "ok";
            }
            return "unknown sound";
        }
        // One MediaController serves both commands and lives as long as the driver, so what it
        // remembers of a pause is still there for the resume.
        if (name == "media-pause") return flag(media_.pauseIfPlaying());
        if (name == "media-resume") {
            media_.resumeIfPausedByUs();
            return "ok";
        }
        if (name == "watch-sleep") {
            // The clock reading lets a test check that the inhibitor outlived the handler.
            desktop_.sleep.onBeforeSleep([] {
                // On Linux the steady clock is the monotonic clock, which processes share, so a
                // script can compare this number of nanoseconds with its own monotonic reading.
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                announce("will-sleep " +
                         std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            });
            return "ok";
        }
        return {};
    }

private:
    // panel-show SCALE SCREEN|- STATE, panel-update STATE, panel-hide, panel-level LEVEL,
    // panel-window, panel-buttons, backdrop X Y W H.
    std::string panel(const std::vector<std::string>& w, const std::string& rest) {
        const auto& name = w[0];
        if (name == "panel-update") {
            const auto state = parseState(rest);
            if (!state) return "bad-state";
            indicator_.update(*state);
            return "ok";
        }
        // Four words are the least: the command, a scale, a screen and a state. With fewer the
        // line falls through to the empty answer, which main turns into "unknown".
        if (name == "panel-show" && w.size() > 3) {
            // From "1.5 - error:No network" the stream takes 1.5 and the dash, std::ws drops the
            // space that follows, and getline keeps "error:No network" whole.
            std::istringstream in(rest);
            std::string scale, screenIndex, state;
            in >> scale >> screenIndex >> std::ws;
            std::getline(in, state);
            const auto parsed = parseState(state);
            if (!parsed) return "bad-state";
            // Set only after the state has parsed, so a bad state leaves the previous scale in
            // force.
            indicator_.scale = std::stod(scale);
            std::optional<platform::Screen> screen;
            // The index counts from 0 in the workspace's list of screens. A dash leaves the
            // optional empty, and the controller then gets no screen.
            if (screenIndex != "-") screen = desktop_.workspace.screens().at(std::stoul(screenIndex));
            indicator_.show(*parsed, screen);
            return "ok";
        }
        if (name == "panel-hide") {
            indicator_.hide(0);
            return "ok";
        }
        if (name == "panel-level") {
            indicator_.model().setLevel(std::stof(w.at(1)));
            return "ok";
        }
        // The cast gives null when the desktop's panel is of another type; panel-window then
        // answers "none" and panel-buttons an empty object.
        auto* qtPanel = dynamic_cast<linuxlayer::QtIndicatorPanel*>(&desktop_.indicatorPanel);
        QWidget* window = qtPanel ? qtPanel->window() : nullptr;
        if (name == "panel-window") return window ? std::to_string(window->winId()) : "none";
        if (name == "panel-buttons") {
            std::string out = "{";
            if (qtPanel) {
                // Builds one JSON object with a member per button, such as
                // {"dismiss":[10,20,16,16]}.
                for (const auto& [button, frame] : qtPanel->buttonFrames()) {
                    if (out.size() > 1) out += ",";
                    out += quoted(button == platform::IndicatorButton::dismiss ? "dismiss" : "openAccessHelp") + ":" +
                           rectText(frame);
                }
            }
            return out + "}";
        }
        if (name == "backdrop") {
            // A second backdrop command replaces the first window, so there is at most one at a
            // time.
            backdrop_ = std::make_unique<Backdrop>();
            backdrop_->setWindowTitle("backdrop");
            backdrop_->setGeometry(std::stoi(w.at(1)), std::stoi(w.at(2)), std::stoi(w.at(3)), std::stoi(w.at(4)));
            backdrop_->show();
            return std::to_string(backdrop_->winId());
        }
        return {};
    }

    // Not owned: the layer in main owns the desktop and is declared before the driver, so it is
    // destroyed after it.
    platform::Desktop& desktop_;
    MediaController media_;
    IndicatorController indicator_;
    // Keeps the window alive after the command returns; without an owner it would vanish before a
    // click could reach it.
    std::unique_ptr<Backdrop> backdrop_;
};

}  // namespace

int main(int argc, char** argv) {
    linuxlayer::LinuxDesktop layer(argc, argv);
    Driver driver(layer.desktop());
    runStdinLineLoop(layer, "ready", [&](const std::string& text) {
        const auto line = words(text);
        if (line.empty()) return std::string("unknown");
        // Searches from the first character that is not a space, so leading spaces do not count as
        // the end of the command. In "  panel-update error:No net" the search starts at 2 and
        // finds the space at 14, leaving "error:No net".
        const auto space = text.find(' ', text.find_first_not_of(' '));
        const auto answer = driver.run(line, space == std::string::npos ? "" : text.substr(space + 1));
        return answer.empty() ? std::string("unknown") : answer;
    });
}
