/*
 * Runs work against a PulseAudio context, connecting on demand. post() calls the work at once on a
 * ready connection; otherwise it queues it until onStateChange reports success, or failure as a
 * null context. The loop's lock guards the context and the queue, and PulseAudio already holds it
 * during callbacks. After a failure, the next post() tries a new connection.
 */
#include "platform/linux/PulseClient.h"

#include <pulse/proplist.h>

namespace linuxlayer {

namespace {

// Must not be taken on the loop's own thread, so work run from a callback cannot call post().
struct LoopLock {
    explicit LoopLock(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;
    pa_threaded_mainloop* loop;
};

}  // namespace

PulseClient::PulseClient(std::string applicationName) : name_(std::move(applicationName)) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_) pa_threaded_mainloop_start(loop_);
}

PulseClient::~PulseClient() {
    if (!loop_) return;
    // Stopping joins the loop's thread, so it must happen without the lock, and no callback runs
    // during the teardown below.
    pa_threaded_mainloop_stop(loop_);
    if (context_) {
        // Disconnecting a live context changes its state; without this, that would run queued work
        // during destruction.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
}

void PulseClient::post(std::function<void(pa_context*)> work) {
    if (!loop_) {
        work(nullptr);
        return;
    }
    LoopLock lock(loop_);
    const auto state = context_ ? pa_context_get_state(context_) : PA_CONTEXT_UNCONNECTED;
    if (state == PA_CONTEXT_READY) {
        work(context_);
        return;
    }
    // Queued before connecting, because an immediate failure flushes the queue and must reach this
    // work too.
    waiting_.push_back(std::move(work));
    if (!PA_CONTEXT_IS_GOOD(state)) connectLocked();
}

void PulseClient::connectLocked() {
    // A context that failed or ended cannot connect again, so a new one replaces it.
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, name_.c_str());
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "audio-input-microphone");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), name_.c_str(), props);
    pa_proplist_free(props);
    if (!context_) {
        flushLocked(nullptr);
        return;
    }
    pa_context_set_state_callback(context_, &PulseClient::onStateChange, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) flushLocked(nullptr);
}

void PulseClient::onStateChange(pa_context* context, void* self) {
    auto* client = static_cast<PulseClient*>(self);
    const auto state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY) client->flushLocked(context);
    else if (!PA_CONTEXT_IS_GOOD(state)) client->flushLocked(nullptr);
}

void PulseClient::flushLocked(pa_context* context) {
    // Emptied before anything runs, so a second report of the same failure calls no work twice.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& work : waiting) work(context);
}

}  // namespace linuxlayer
