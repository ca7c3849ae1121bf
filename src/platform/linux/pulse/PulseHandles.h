#pragma once
// The sound server's handles that we hold a reference to, let go of by their owner. A stream and a
// context go whole: their callbacks cleared, disconnected while live, then unreferenced. Let go of
// them with the loop's lock held (or its thread stopped), a stream before its context.
#include <memory>

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

namespace linuxlayer {

struct PulseRelease {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
    void operator()(pa_proplist* props) const { pa_proplist_free(props); }
    void operator()(pa_stream* stream) const {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        // Only a ready stream has a channel on the server to close.
        if (pa_stream_get_state(stream) == PA_STREAM_READY) pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    void operator()(pa_context* context) const {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    void operator()(pa_threaded_mainloop* loop) const { pa_threaded_mainloop_free(loop); }
};

template <typename T>
using PulseOwned = std::unique_ptr<T, PulseRelease>;

// The properties of a new stream or context, with the media role the server routes it by.
inline PulseOwned<pa_proplist> mediaRole(const char* role) {
    PulseOwned<pa_proplist> props(pa_proplist_new());
    pa_proplist_sets(props.get(), PA_PROP_MEDIA_ROLE, role);
    return props;
}

}  // namespace linuxlayer
