#include "MediaController.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <utf8proc.h>

#include <nlohmann/json.hpp>

#include "Log.h"

namespace {

// Case folding is the same everywhere, so "Контакт" and "КОНТАКТ" match without a locale.
// A name that is not valid UTF-8 is compared as it is.
std::string folded(std::string_view text) {
    utf8proc_uint8_t* out = nullptr;
    const auto length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), static_cast<utf8proc_ssize_t>(text.size()),
                     &out, static_cast<utf8proc_option_t>(UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE | UTF8PROC_STABLE));
    if (length < 0) return std::string(text);
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
}

}  // namespace

MediaController::MediaController(platform::Desktop& desktop)
    : players_(desktop.musicPlayers), output_(desktop.outputAudio), journal_(desktop.journal) {
    undoEarlierRun();
}

void MediaController::remember() {
    if (!paused_ && !mutedByUs_) {
        journal_.clear();
        return;
    }
    nlohmann::json record = nlohmann::json::object();
    if (paused_) record["pausedPlayer"] = {{"id", paused_->id}, {"name", paused_->name}};
    // The output by its name once it is muted, so that the next run unmutes that one even where no
    // default is chosen yet; until then, the default.
    if (mutedByUs_) {
        const std::string device = output_.mutedOutput();
        record["mutedOutput"] = device.empty() ? nlohmann::json(true) : nlohmann::json(device);
    }
    journal_.write(record.dump());
}

void MediaController::undoEarlierRun() {
    const auto text = journal_.read();
    if (!text) return;
    const auto record = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (record.is_object()) {
        const auto muted = record.find("mutedOutput");
        if (muted != record.end() && muted->is_string() && !muted->get<std::string>().empty()) {
            output_.oweUnmuteTo(muted->get<std::string>());
            mutedByUs_ = true;
        } else {
            mutedByUs_ = muted != record.end() && *muted == true;
        }
        const auto player = record.find("pausedPlayer");
        if (player != record.end() && player->is_object()) {
            const auto id = player->find("id");
            const auto name = player->find("name");
            if (id != player->end() && id->is_string()) {
                paused_ = platform::MusicPlayer{
                    id->get<std::string>(), name != player->end() && name->is_string() ? name->get<std::string>() : ""};
            }
        }
    }
    // What it cannot undo now (the sound server still coming up) stays in the journal.
    resumeIfPausedByUs();
}

bool MediaController::pauseIfPlaying() {
    // An earlier dictation that ended without its undo (the parent's error mid-recording) still
    // owes the user their music; forgetting it here would leave the player paused for good.
    if (paused_ || mutedByUs_) return true;

    for (const auto& player : players_.players()) {
        if (players_.status(player.id) != platform::PlaybackStatus::playing) continue;
        paused_ = player;
        remember();
        players_.pause(player.id);
        Diag::log("музыка: пауза " + player.name + " (MPRIS)");
        return true;
    }

    const auto source = processPlayingAudio();
    if (!source) return false;
    // An output the user had muted already stays theirs: nothing to silence, nothing to undo.
    if (output_.defaultOutputMuted() == true) return false;
    mutedByUs_ = true;
    remember();
    if (output_.setDefaultOutputMuted(true)) {
        remember();
        Diag::log("музыка: выход заглушен на время диктовки, источник: " + *source);
        return true;
    }
    mutedByUs_ = false;
    remember();
    Diag::log("музыка: источник " + *source + ", но заглушить выход не удалось");
    return false;
}

void MediaController::resumeIfPausedByUs() {
    // A sound server that is away (restarting) keeps the unmute owed, in memory and in the
    // journal, for the next chance: it may well bring the output back muted.
    if (mutedByUs_ && output_.setDefaultOutputMuted(false)) {
        mutedByUs_ = false;
        Diag::log("музыка: выход включён обратно");
    }
    if (paused_) {
        const platform::MusicPlayer player = *paused_;
        paused_.reset();
        // Started again by the user meanwhile, stopped, or gone: left alone.
        if (players_.status(player.id) == platform::PlaybackStatus::paused) players_.play(player.id);
    }
    remember();
}

std::optional<std::string> MediaController::processPlayingAudio() {
    for (const auto& name : output_.playingProcesses()) {
        if (name.empty() || isUntouchable(name)) continue;
        // The players are only ever paused, never muted for.
        if (name == "Music" || name == "Spotify") continue;
        return name;
    }
    return std::nullopt;
}

bool MediaController::isUntouchable(std::string_view processName) {
    const std::string name = folded(processName);
    for (const auto fragment : doNotTouch) {
        if (name.find(folded(fragment)) != std::string::npos) return true;
    }
    return false;
}
