/*
 * Records from a PulseAudio source and hands the float samples to the caller's callbacks. open()
 * tries the chosen source, then the default; connectLocked() waits until the stream is ready but
 * still corked, and start() lets the sound flow. Server events go from serverEvent() to the
 * registered streams, which query the server and report at most one route change each. The
 * registry maps ids to streams, so that a late answer finds out that its stream is gone. Streams
 * refer back to their PulseCapture and must be destroyed before it.
 */
#include "platform/linux/pulse/PulseCapture.h"

#include <atomic>

#include <string>

#include <syslog.h>

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

namespace linuxlayer {

namespace {

// True for a failed or terminated stream as well as a ready one, so whoever waits on it must still
// check which it is.
bool settled(pa_stream* stream) {
    const auto state = pa_stream_get_state(stream);
    return state != PA_STREAM_UNCONNECTED && state != PA_STREAM_CREATING;
}

}  // namespace

// Sorts a libpulse error code into a kind and adds its wording. PA_OK comes out as timedOut; a
// code that libpulse has no words for, say 999, as other with "error 999".
platform::CaptureRefusal captureRefusal(int error) {
    using Kind = platform::CaptureRefusal::Kind;
    // Without a code of the server's own, the answer was awaited in vain.
    if (error == PA_OK) error = PA_ERR_TIMEOUT;
    const auto kind = [error] {
        switch (error) {
            case PA_ERR_NOENTITY:
            case PA_ERR_KILLED: return Kind::sourceGone;  // a stream on a removed source is killed
            case PA_ERR_CONNECTIONREFUSED:
            case PA_ERR_CONNECTIONTERMINATED: return Kind::serverGone;
            case PA_ERR_ACCESS:
            case PA_ERR_AUTHKEY: return Kind::accessDenied;
            case PA_ERR_TIMEOUT: return Kind::timedOut;
            case PA_ERR_BUSY: return Kind::busy;
            default: return Kind::other;
        }
    }();
    const char* words = pa_strerror(error);  // none for a code this libpulse does not know
    return {kind, words ? std::string(words) : "error " + std::to_string(error)};
}

// The registry and the libpulse callbacks hold the plain address of this object, so it must stay
// in place until its destructor has run.
class PulseCapture::Stream final : public platform::CaptureStream {
public:
    // Needs the loop's lock, which open() holds, since it writes to the registry and to a live
    // stream.
    Stream(PulseCapture& owner, PulseOwned<pa_stream> stream, std::uint64_t id, bool followsDefault,
           platform::AudioFormat format, platform::CaptureCallbacks callbacks)
        : owner_(owner),
          stream_(std::move(stream)),
          id_(id),
          followsDefault_(followsDefault),
          format_(format),
          frameBytes_(sizeof(float) * static_cast<std::size_t>(format.channels)),
          callbacks_(std::move(callbacks)) {
        (*owner_.registry_)[id_] = this;
        // Replaces the callback from connectLocked(), which only woke the waiting thread; from
        // here on a failure is reported too.
        pa_stream_set_state_callback(stream_.get(), &Stream::stateChanged, this);
        pa_stream_set_read_callback(stream_.get(), &Stream::readable, this);
        pa_stream_set_moved_callback(stream_.get(), &Stream::moved, this);
        pa_stream_set_suspended_callback(stream_.get(), &Stream::suspended, this);
    }

    ~Stream() override {
        PulseLoop::Lock lock(owner_.loop_);
        owner_.registry_->erase(id_);
        // Released by hand, because members are destroyed after the destructor's body, when the
        // lock is already gone.
        stream_.reset();
    }

    platform::AudioFormat format() const override { return format_; }

    // Two things must hold: the operation completed, and corkDone() stored the server's consent in
    // uncorked_. Otherwise the context's last error becomes the refusal, and if it has none, the
    // refusal is timedOut.
    platform::Result<void, platform::CaptureRefusal> start() override {
        PulseLoop::Lock lock(owner_.loop_);
        if (pa_stream_get_state(stream_.get()) == PA_STREAM_READY) {
            pa_operation* uncork = pa_stream_cork(stream_.get(), 0, &Stream::corkDone, this);
            if (owner_.loop_.completeLocked(uncork) && uncorked_) return {};
        }
        return platform::failure(captureRefusal(pa_context_errno(pa_stream_get_context(stream_.get()))));
    }

    // Loop thread, from here on.
    void sourceChanged(std::uint32_t index) {
        // The event gives only an index, not what changed, so the source is queried and
        // sourceAnswered() compares its format.
        if (index != pa_stream_get_device_index(stream_.get())) return;
        auto* tag = newTag();
        settle(pa_context_get_source_info_by_index(pa_stream_get_context(stream_.get()), index, &Stream::sourceAnswered,
                                                   tag),
               tag);
    }

    void serverChanged() {
        if (!followsDefault_) return;
        auto* tag = newTag();
        settle(pa_context_get_server_info(pa_stream_get_context(stream_.get()), &Stream::serverAnswered, tag), tag);
    }

private:
    // The first reason wins for the stream's whole life: a move followed by a failure calls
    // routeChanged once, with moved.
    void report(platform::RouteChange change) {
        if (!reported_.exchange(true)) callbacks_.routeChanged(change);
    }

    // The answer of a query may come after its stream, or the whole capture, is gone: it finds
    // the stream by id, and frees its tag with the last answer.
    struct QueryTag {
        // Weak, so that a pending query does not keep the registry alive; an id, because a new
        // stream could get the address of a dead one.
        std::weak_ptr<Registry> registry;
        std::uint64_t id;
    };
    QueryTag* newTag() const { return new QueryTag{owner_.registry_, id_}; }
    // A query that could not be sent never answers, so its tag is freed here.
    static void settle(pa_operation* operation, QueryTag* tag) {
        // Letting go of our reference does not cancel the operation: its answer still comes.
        const PulseOwned<pa_operation> sent(operation);
        if (!sent) delete tag;
    }
    // Gives null once the stream or the registry is gone. `last` must be true exactly once for a
    // tag, at the final answer, for the tag is freed then.
    static Stream* find(void* data, bool last) {
        auto* tag = static_cast<QueryTag*>(data);
        Stream* stream = nullptr;
        if (const auto registry = tag->registry.lock()) {
            if (const auto it = registry->find(tag->id); it != registry->end()) stream = it->second;
        }
        if (last) delete tag;
        return stream;
    }

    static void sourceAnswered(pa_context*, const pa_source_info* info, int eol, void* data) {
        // Looked up before eol is tested, since this call also frees the tag. For one source the
        // answer comes twice: with the info and eol 0, then with eol set; an error comes with a
        // negative eol and frees it as well.
        Stream* self = find(data, eol != 0);
        if (eol || !info || !self) return;
        // The stream keeps the format it was opened with: one opened at 48000 Hz whose source now
        // runs at 44100 Hz is reported.
        if (info->sample_spec.rate != self->format_.sampleRate ||
            info->sample_spec.channels != self->format_.channels) {
            self->report(platform::RouteChange::formatChanged);
        }
    }

    static void serverAnswered(pa_context*, const pa_server_info* info, void* data) {
        Stream* self = find(data, true);
        // A placeholder is no new default, only none named yet: the stream stays on its source.
        if (!self || !info || !info->default_source_name || PulseLoop::isPlaceholder(info->default_source_name)) return;
        // Server events come for other changes too, so only a default whose name differs from the
        // stream's present source counts.
        const char* current = pa_stream_get_device_name(self->stream_.get());
        if (current && std::string(current) != info->default_source_name) {
            self->report(platform::RouteChange::defaultChanged);
        }
    }

    static void stateChanged(pa_stream* stream, void* data) {
        auto* self = static_cast<Stream*>(data);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) self->report(platform::RouteChange::failed);
        self->owner_.loop_.signal();
    }

    static void readable(pa_stream* stream, std::size_t, void* data) {
        auto* self = static_cast<Stream*>(data);
        const void* bytes = nullptr;
        std::size_t size = 0;
        // Each call into libpulse asks the kernel for our pid: peeking until nothing is left
        // takes one call fewer per fragment than asking first how much is readable.
        while (pa_stream_peek(stream, &bytes, &size) == 0 && size > 0) {
            // A hole (no data, yet a length) is dropped like any fragment, unheard.
            if (bytes && size >= self->frameBytes_) {
                // Whole frames are counted: 4096 bytes of stereo float give 4096 / 8 = 512. The
                // samples belong to libpulse until the drop below, so the callback must copy what
                // it keeps.
                self->callbacks_.frames(static_cast<const float*>(bytes), size / self->frameBytes_);
            }
            pa_stream_drop(stream);
        }
    }

    static void moved(pa_stream*, void* data) { static_cast<Stream*>(data)->report(platform::RouteChange::moved); }

    static void suspended(pa_stream* stream, void* data) {
        // The callback comes on resuming too, and the query can return a negative error; only 1
        // means suspended.
        if (pa_stream_is_suspended(stream) == 1) static_cast<Stream*>(data)->report(platform::RouteChange::suspended);
    }

    static void corkDone(pa_stream*, int success, void* data) {
        auto* self = static_cast<Stream*>(data);
        self->uncorked_ = success != 0;
        self->owner_.loop_.signal();
    }

    friend class PulseCapture;

    PulseCapture& owner_;
    PulseOwned<pa_stream> stream_;  // let go of under the loop's lock
    const std::uint64_t id_;
    // True also when a source was asked for but was missing, a monitor or refused, and the default
    // took its place.
    const bool followsDefault_;
    const platform::AudioFormat format_;
    // Bytes of one sample for every channel: 4 * 2 = 8 for stereo.
    const std::size_t frameBytes_;
    platform::CaptureCallbacks callbacks_;
    std::atomic<bool> reported_ = false;
    bool uncorked_ = false;
};

PulseCapture::PulseCapture(PulseLoop& loop) : loop_(loop) {
    PulseLoop::Lock lock(loop_);
    // The loop has one handler, and this assignment replaces it, so one loop serves one
    // PulseCapture at a time.
    loop_.onEvent = [this](pa_subscription_event_type_t type, std::uint32_t index) { serverEvent(type, index); };
}

PulseCapture::~PulseCapture() {
    PulseLoop::Lock lock(loop_);
    // Cleared under the lock, so that the loop does not call into a destroyed object. Dropping the
    // registry then makes answers still on their way find nothing and merely free their tags.
    loop_.onEvent = nullptr;
    registry_.reset();
}

void PulseCapture::serverEvent(pa_subscription_event_type_t type, std::uint32_t index) {
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    for (auto& [id, stream] : *registry_) {
        if (facility == PA_SUBSCRIPTION_EVENT_SOURCE && kind == PA_SUBSCRIPTION_EVENT_CHANGE)
            stream->sourceChanged(index);
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) stream->serverChanged();
    }
}

// Needs the loop's lock. An empty reason means that there was no connection to the server;
// otherwise it is a libpulse error code.
platform::Result<PulseOwned<pa_stream>, std::optional<int>> PulseCapture::connectLocked(
    const PulseLoop::SourceInfo& source, std::size_t fragmentFrames) {
    pa_context* context = loop_.contextLocked();
    if (!context) return platform::failure(std::optional<int>());
    // The source's own rate, channels and map are asked for, so only the sample type may need
    // converting.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, source.spec.rate, source.spec.channels};
    PulseOwned<pa_stream> owned(
        pa_stream_new_with_proplist(context, "Запись диктовки", &spec, &source.map, mediaRole("production").get()));
    if (!owned) return platform::failure(std::optional(pa_context_errno(context)));
    pa_stream* stream = owned.get();
    // Without ADJUST_LATENCY a quiet source delivers in bursts of about two seconds.
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    // These three matter to playback alone; -1 leaves a value to the server.
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    // In bytes: 480 frames of stereo float make 480 * 8 = 3840.
    attr.fragsize = static_cast<std::uint32_t>(fragmentFrames * pa_frame_size(&spec));
    // Starting corked holds the sound back until start(), by when the Stream has set its own
    // callbacks.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* l) { static_cast<PulseLoop*>(l)->signal(); }, &loop_);
    if (pa_stream_connect_record(stream, source.name.c_str(), &attr, flags) < 0 ||
        !loop_.waitLocked([stream] { return settled(stream); }) || pa_stream_get_state(stream) != PA_STREAM_READY) {
        // Read before `owned` is released on return. Zero means that the wait ran out without an
        // error from the server.
        const int error = pa_context_errno(context);
        return platform::failure(std::optional(error ? error : PA_ERR_TIMEOUT));
    }
    return owned;
}

// Null means that no usable source could be opened. A failure of the chosen source is only logged,
// when it has a code, and the default is tried next.
std::unique_ptr<platform::CaptureStream> PulseCapture::open(const std::string& uid, std::size_t fragmentFrames,
                                                            platform::CaptureCallbacks callbacks) {
    PulseLoop::Lock lock(loop_);
    std::optional<PulseLoop::SourceInfo> source;
    PulseOwned<pa_stream> stream;
    if (!uid.empty()) {
        source = loop_.sourceLocked(uid);
        if (source && !source->monitor) {
            auto chosen = connectLocked(*source, fragmentFrames);
            if (chosen) {
                stream = std::move(chosen).value();
            } else if (const auto error = chosen.reason()) {
                syslog(LOG_WARNING, "%s", platform::sourceRejectedLine(*error).c_str());
            }
        }
    }
    const bool followsDefault = !stream;
    if (followsDefault) {
        source = loop_.sourceLocked("");
        // A monitor of an output is no microphone: with only monitors left there is no input.
        if (!source || source->monitor) return nullptr;
        auto fallback = connectLocked(*source, fragmentFrames);
        if (!fallback) return nullptr;
        stream = std::move(fallback).value();
    }
    // Taken from the source that was connected in the end, with the same rate and channels the
    // stream was made with.
    const platform::AudioFormat format{static_cast<double>(source->spec.rate), source->spec.channels};
    return std::make_unique<Stream>(*this, std::move(stream), nextStream_++, followsDefault, format,
                                    std::move(callbacks));
}

}  // namespace linuxlayer
