/*
 * Lists the programs now playing sound and reads or sets the mute of the default output. Each
 * query takes the loop's lock, gets the context and waits for its answer, which callbacks on the
 * loop thread collect into structs on the caller's stack. With no server the results are an empty
 * list, no value or false. A mute that succeeds leaves its sink's name in mutedSink_, which the
 * next unmute uses and clears.
 */
#include "platform/linux/pulse/PulseOutputAudio.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <unistd.h>

#include <pulse/introspect.h>
#include <pulse/proplist.h>

namespace linuxlayer {

namespace {

// The answers below live on the caller's stack: completeLocked() waits for the end of the
// operation, or cancels it, before they go.

// Who plays a stream: PulseAudio copies its client's application.* properties onto every stream,
// but PipeWire's pulse server lists a native PipeWire stream (mpv, pw-play, GStreamer programs)
// with those left on its client alone, so a stream without them is named by its client.
struct Player {
    // Empty when the property is missing or is no number; such a stream can't be matched against
    // the skipped processes.
    std::optional<pid_t> pid;
    std::string binary;
};

// The property is text: "1234" gives 1234, while "abc" or a number too large for pid_t gives
// nothing.
std::optional<pid_t> clientPid(const pa_proplist* props) {
    const char* text = pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID);
    if (!text) return std::nullopt;
    pid_t pid = 0;
    const std::string_view view(text);
    if (std::from_chars(view.data(), view.data() + view.size(), pid).ec != std::errc{}) return std::nullopt;
    return pid;
}

// Serves streams and clients alike, as both carry these keys. The text belongs to the property
// list, so it is copied.
Player playerOf(const pa_proplist* props) {
    const char* binary = pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_BINARY);
    return Player{clientPid(props), binary ? binary : ""};
}

struct PlayingStream {
    Player player;
    std::uint32_t client;
};

struct PlayingStreams {
    PulseLoop* loop;
    std::vector<PlayingStream> found;
};

// `info` is null in the closing call, so `eol` is tested first. A corked stream is paused and
// makes no sound.
void collectStream(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* query = static_cast<PlayingStreams*>(data);
    if (eol) {
        query->loop->signal();
        return;
    }
    if (info->corked) return;
    query->found.push_back({playerOf(info->proplist), info->client});
}

// Keyed by the server's client index, the same number a stream holds in `client`.
struct Clients {
    PulseLoop* loop;
    std::map<std::uint32_t, Player> found;
};

void collectClient(pa_context*, const pa_client_info* info, int eol, void* data) {
    auto* query = static_cast<Clients*>(data);
    if (eol) {
        query->loop->signal();
        return;
    }
    query->found[info->index] = playerOf(info->proplist);
}

// Stays empty when the server answers that there is no such sink.
struct SinkQuery {
    PulseLoop* loop;
    std::optional<std::pair<std::string, bool>> sink;
};

void readSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* query = static_cast<SinkQuery*>(data);
    if (!eol && info) query->sink = std::pair(std::string(info->name), info->mute != 0);
    if (eol) query->loop->signal();
}

// `written` is apart from the operation's own end: the server can answer and still refuse.
struct MuteWrite {
    PulseLoop* loop;
    bool written = false;
};

void muteWritten(pa_context*, int success, void* data) {
    auto* write = static_cast<MuteWrite*>(data);
    write->written = success != 0;
    write->loop->signal();
}

}  // namespace

PulseOutputAudio::PulseOutputAudio(PulseLoop& pulse, std::function<std::set<pid_t>()> playerPids)
    : pulse_(pulse), playerPids_(std::move(playerPids)) {}

// An empty list can mean silence as well as a server that did not answer. A program with two
// streams is named twice.
std::vector<std::string> PulseOutputAudio::playingProcesses() {
    // Asked before the lock is taken, so the callback does not hold up the audio thread.
    auto skipped = playerPids_();
    // Our own sounds must not count as another program playing.
    skipped.insert(getpid());
    PulseLoop::Lock lock(pulse_);
    pa_context* context = pulse_.contextLocked();
    if (!context) return {};
    PlayingStreams streams{&pulse_, {}};
    if (!pulse_.completeLocked(pa_context_get_sink_input_info_list(context, &collectStream, &streams))) return {};
    Clients clients{&pulse_, {}};
    // The second query is made only when some stream lacks its pid or binary.
    const bool unnamed = std::ranges::any_of(
        streams.found, [](const PlayingStream& stream) { return !stream.player.pid || stream.player.binary.empty(); });
    // The result may be ignored: without the clients, streams keep what they reported themselves,
    // and those with no binary are left out below.
    if (unnamed) pulse_.completeLocked(pa_context_get_client_info_list(context, &collectClient, &clients));
    std::vector<std::string> names;
    for (auto& [player, client] : streams.found) {
        // Fills only the gaps; what the stream says of itself wins over its client.
        if (const auto it = clients.found.find(client); it != clients.found.end()) {
            if (!player.pid) player.pid = it->second.pid;
            if (player.binary.empty()) player.binary = it->second.binary;
        }
        // A stream with no known pid is not skipped here and is still reported by its binary.
        if (player.pid && skipped.contains(*player.pid)) continue;
        if (player.binary.empty()) continue;
        std::string name = std::move(player.binary);
        // Keeps what follows the last slash: in "/usr/bin/mpv" that slash is at 8, so 9 characters
        // go and "mpv" is left.
        if (const auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
        names.push_back(std::move(name));
    }
    return names;
}

// Takes the lock itself and lets it go on return, so the default may change before the caller acts
// on the answer.
std::optional<PulseOutputAudio::Sink> PulseOutputAudio::defaultSink() {
    PulseLoop::Lock lock(pulse_);
    pa_context* context = pulse_.contextLocked();
    if (!context) return std::nullopt;
    SinkQuery query{&pulse_, std::nullopt};
    // The server resolves this alias but answers with the sink's real name, which still means the
    // same sink after the default moves.
    if (!pulse_.completeLocked(pa_context_get_sink_info_by_name(context, "@DEFAULT_SINK@", &readSink, &query)) ||
        !query.sink)
        return std::nullopt;
    return Sink{query.sink->first, query.sink->second};
}

// No value means the state is unknown, which is not the same as unmuted.
std::optional<bool> PulseOutputAudio::defaultOutputMuted() {
    const auto sink = defaultSink();
    if (!sink) return std::nullopt;
    return sink->muted;
}

bool PulseOutputAudio::setDefaultOutputMuted(bool muted) {
    // Muting while A is the default stores "A". If B then becomes the default, an unmute still
    // goes to A and clears the name; a further unmute, with nothing stored, goes to B.
    std::string target = mutedSink_;
    if (muted || target.empty()) {
        const auto sink = defaultSink();
        if (!sink) return false;
        target = sink->name;
    }
    bool written = false;
    {
        // Locked only now, after defaultSink() has let go of its own lock. The context is asked
        // for again, as the connection may have changed in between.
        PulseLoop::Lock lock(pulse_);
        pa_context* context = pulse_.contextLocked();
        MuteWrite write{&pulse_};
        // True only if there was a context, the operation ended in time and the server accepted
        // the change. With a null context no operation is started.
        written = context &&
                  pulse_.completeLocked(
                      pa_context_set_sink_mute_by_name(context, target.c_str(), muted, &muteWritten, &write)) &&
                  write.written;
    }
    // A refused unmute stays owed to the sink that was muted, not to whichever is the default now.
    if (written) mutedSink_ = muted ? target : std::string();
    return written;
}

}  // namespace linuxlayer
