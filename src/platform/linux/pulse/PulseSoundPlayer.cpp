#include "platform/linux/pulse/PulseSoundPlayer.h"

#include <pulse/stream.h>

#include "platform/linux/pulse/AlertTones.h"
#include "platform/linux/pulse/PulseHandles.h"

namespace linuxlayer {

namespace {

// A clip on its way to the server, with its stream: both go once the stream has ended.
struct Playback {
    PulseOwned<pa_stream> stream;
    std::vector<std::int16_t> clip;
};

void drained(pa_stream* stream, int, void*) { pa_stream_disconnect(stream); }

void stateChanged(pa_stream* stream, void* data) {
    auto* playback = static_cast<Playback*>(data);
    switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            // A copy goes to the server's buffer, which is far longer than any of the clips.
            pa_stream_write(stream, playback->clip.data(), playback->clip.size() * sizeof(std::int16_t), nullptr, 0,
                            PA_SEEK_RELATIVE);
            const PulseOwned<pa_operation> drain(pa_stream_drain(stream, &drained, nullptr));
            if (!drain) pa_stream_disconnect(stream);
            break;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED: delete playback; break;
        default: break;
    }
}

}  // namespace

PulseSoundPlayer::PulseSoundPlayer(PulseLoop& pulse)
    : pulse_(pulse),
      clips_{{platform::Sound::recordingStarted, tones::started()},
             {platform::Sound::recordingStopped, tones::stopped()},
             {platform::Sound::failed, tones::failed()}} {}

void PulseSoundPlayer::play(platform::Sound sound) {
    const auto found = clips_.find(sound);
    if (found == clips_.end()) return;
    PulseLoop::Lock lock(pulse_);
    pa_context* context = pulse_.contextLocked();
    if (!context) return;
    const pa_sample_spec format{PA_SAMPLE_S16LE, tones::rate, 1};
    PulseOwned<pa_stream> stream(
        pa_stream_new_with_proplist(context, "Звук диктовки", &format, nullptr, mediaRole("event").get()));
    if (!stream) return;
    auto playback = std::make_unique<Playback>(Playback{std::move(stream), found->second});
    pa_stream* const playing = playback->stream.get();
    pa_stream_set_state_callback(playing, &stateChanged, playback.get());
    if (pa_stream_connect_playback(playing, nullptr, nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) return;
    (void)playback.release();  // the stream's end lets go of it
}

}  // namespace linuxlayer
