/*
 * Asks the sound server which programs are playing, and reads or sets the mute of its default
 * output. Questions go through PulseClient::ask, so the caller waits at most 1.5 s. Each request
 * carries a heap state with its answer function; the callback on the pulse thread answers through
 * it and frees it at the end. A missing server, an error or a late reply becomes an empty list,
 * nullopt or false. Muting stores the sink's real name, so that a later unmute reaches the same
 * sink even if the default has moved.
 */
#include "platform/linux/PulseOutputAudio.h"

#include <charconv>

#include <unistd.h>

#include <pulse/introspect.h>
#include <pulse/proplist.h>

namespace linuxlayer {

namespace {

constexpr const char* defaultSink = "@DEFAULT_SINK@";

// Hands a C callback its heap state and frees it once the answer is given.
template <class State, class Start>
void startOperation(State* state, Start start) {
    // A null operation means the request was not sent and no callback will come, so the state is
    // answered and deleted here. Otherwise the callback owns it; dropping our reference to the
    // operation does not cancel the request.
    pa_operation* operation = start(state);
    if (operation) {
        pa_operation_unref(operation);
        return;
    }
    state->answer(std::nullopt);
    delete state;
}

struct PlayingStreams {
    std::set<pid_t> skipped;
    std::vector<std::string> names;
    PulseClient::Answer<std::vector<std::string>> answer;
};

std::optional<pid_t> clientPid(const pa_proplist* props) {
    const char* text = pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text) return std::nullopt;
    pid_t pid = 0;
    const std::string_view view(text);
    if (std::from_chars(view.data(), view.data() + view.size(), pid).ec != std::errc{}) return std::nullopt;
    return pid;
}

void collectStream(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* state = static_cast<PlayingStreams*>(data);
    // The list closes with one extra call that carries no stream: positive at the normal end,
    // negative on an error, which discards the names gathered so far.
    if (eol) {
        state->answer(eol < 0 ? std::nullopt : std::optional(std::move(state->names)));
        delete state;
        return;
    }
    if (info->corked) return;
    const auto pid = clientPid(info->proplist);
    // A stream without a readable process id cannot be matched against the skipped ones, so it
    // still counts as playing.
    if (pid && state->skipped.contains(*pid)) return;
    const char* binary = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    if (!binary || !*binary) return;
    std::string name(binary);
    // Keeps what follows the last slash: "/usr/bin/mpv" becomes "mpv". A program with two running
    // streams is listed twice.
    if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    state->names.push_back(std::move(name));
}

struct SinkQuery {
    PulseClient::Answer<std::pair<std::string, bool>> answer;  // name and mute
};

void readSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* state = static_cast<SinkQuery*>(data);
    if (eol) {
        // An error or an empty list ends here without an answer given: none then.
        state->answer(std::nullopt);
        delete state;
        return;
    }
    // The state must outlive this call, because the closing call still uses it. The nullopt given
    // there is then ignored, since ask takes the first answer.
    state->answer(std::pair(std::string(info->name), info->mute != 0));
}

struct MuteWrite {
    PulseClient::Answer<bool> answer;
};

void muteWritten(pa_context*, int success, void* data) {
    auto* state = static_cast<MuteWrite*>(data);
    state->answer(success != 0);
    delete state;
}

std::optional<std::pair<std::string, bool>> sinkState(PulseClient& pulse, const std::string& sink) {
    return pulse.ask<std::pair<std::string, bool>>([sink](pa_context* context, auto answer) {
        startOperation(new SinkQuery{std::move(answer)}, [&](SinkQuery* state) {
            return pa_context_get_sink_info_by_name(context, sink.c_str(), &readSink, state);
        });
    });
}

}  // namespace

PulseOutputAudio::PulseOutputAudio(PulseClient& pulse, std::function<std::set<pid_t>()> playerPids)
    : pulse_(pulse), playerPids_(std::move(playerPids)) {}

std::vector<std::string> PulseOutputAudio::playingProcesses() {
    auto skipped = playerPids_();
    skipped.insert(getpid());
    // The set is captured by copy: after a timeout this method has returned while the question may
    // still be waiting to run.
    auto names = pulse_.ask<std::vector<std::string>>([skipped](pa_context* context, auto answer) {
        startOperation(new PlayingStreams{skipped, {}, std::move(answer)}, [&](PlayingStreams* state) {
            return pa_context_get_sink_input_info_list(context, &collectStream, state);
        });
    });
    return names.value_or(std::vector<std::string>{});
}

std::optional<bool> PulseOutputAudio::defaultOutputMuted() {
    const auto sink = sinkState(pulse_, defaultSink);
    if (!sink) return std::nullopt;
    return sink->second;
}

std::optional<std::string> PulseOutputAudio::defaultSinkName() {
    const auto sink = sinkState(pulse_, defaultSink);
    if (!sink) return std::nullopt;
    return sink->first;
}

bool PulseOutputAudio::setDefaultOutputMuted(bool muted) {
    std::string target;
    if (muted) {
        // The alias is resolved to a name before muting, which costs a second question with its
        // own time limit.
        const auto name = defaultSinkName();
        if (!name) return false;
        target = *name;
    } else {
        target = mutedSink_.empty() ? std::string(defaultSink) : mutedSink_;
    }
    const auto written = pulse_.ask<bool>([target, muted](pa_context* context, auto answer) {
        startOperation(new MuteWrite{std::move(answer)}, [&](MuteWrite* state) {
            return pa_context_set_sink_mute_by_name(context, target.c_str(), muted, &muteWritten, state);
        });
    });
    const bool ok = written.value_or(false);
    if (muted && ok) mutedSink_ = target;
    if (!muted) mutedSink_.clear();
    return ok;
}

}  // namespace linuxlayer
