/*
 * Runs libpulse's threaded main loop with one context on it and turns its asynchronous queries
 * into blocking calls. A caller takes Lock, gets the context from contextLocked(), which connects
 * or reconnects as needed, and starts an operation. The answer's callback fills a query struct on
 * the caller's stack from the loop thread and signals; waitLocked() then wakes the caller to look
 * again. A null loop or context means there is no sound server, and the queries then come back
 * empty.
 */
#include "platform/linux/pulse/PulseLoop.h"

#include <algorithm>

#include <pulse/proplist.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

namespace linuxlayer {

namespace {

// Lives on the stack of waitLocked(), which frees the timer before returning, so the timer never
// fires into a dead frame.
struct Deadline {
    pa_threaded_mainloop* loop;
    bool passed = false;
};

// Runs on the loop thread with the lock held. The signal only makes the waiter look at `passed`.
void deadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
    auto* deadline = static_cast<Deadline*>(data);
    deadline->passed = true;
    pa_threaded_mainloop_signal(deadline->loop, 0);
}

}  // namespace

// A loop whose thread would not start is dropped, so a null loop_ is the one mark of having no
// audio: Lock then does nothing and contextLocked() gives null.
PulseLoop::PulseLoop() : loop_(pa_threaded_mainloop_new()) {
    if (loop_) pa_threaded_mainloop_set_name(loop_.get(), "audio");
    if (loop_ && pa_threaded_mainloop_start(loop_.get()) < 0) loop_.reset();
}

// The loop's thread ends first; then the members go, the context before the loop.
PulseLoop::~PulseLoop() {
    // Call this without the lock: stopping joins the loop thread, which needs the lock to finish.
    // Once it has ended no callback can run, so the context can go unlocked.
    if (loop_) pa_threaded_mainloop_stop(loop_.get());
}

PulseLoop::Lock::Lock(PulseLoop& loop) : loop_(loop) {
    if (loop_.loop_) pa_threaded_mainloop_lock(loop_.loop_.get());
}

PulseLoop::Lock::~Lock() {
    if (loop_.loop_) pa_threaded_mainloop_unlock(loop_.loop_.get());
}

// A signal wakes every waiter and says nothing of the reason, so each waiter tests its own
// condition again.
void PulseLoop::signal() { pa_threaded_mainloop_signal(loop_.get(), 0); }

bool PulseLoop::onLoopThread() const { return loop_ && pa_threaded_mainloop_in_thread(loop_.get()); }

// Sleeping gives up the lock, or the loop thread could not run the callback being waited for.
// Other threads may therefore change shared state during this call. `done` runs with the lock
// held.
bool PulseLoop::waitLocked(const std::function<bool()>& done) {
    if (done()) return true;
    Deadline deadline{loop_.get()};
    struct timeval when {};
    // The timer takes an absolute wall-clock time: now plus 3 s, or 3,000,000 microseconds.
    pa_timeval_add(pa_gettimeofday(&when), std::chrono::microseconds(answerTimeout).count());
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_.get());
    pa_time_event* timer = api->time_new(api, &when, &deadlinePassed, &deadline);
    while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop_.get());
    api->time_free(timer);
    // Asked once more, so an answer that came in together with the deadline still counts.
    return done();
}

// Null on the loop thread, since waiting there would block the very thread that delivers the
// answer. The pointer holds only until a later call replaces a lost context, so ask again after
// each wait.
pa_context* PulseLoop::contextLocked() {
    if (!loop_ || onLoopThread()) return nullptr;
    // The context may be half connected, left by a call that timed out or by another thread now
    // waiting. It gets one more deadline to become ready before it is replaced.
    if (context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()))) {
        waitLocked([this] {
            return pa_context_get_state(context_.get()) != PA_CONTEXT_CONNECTING &&
                   pa_context_get_state(context_.get()) != PA_CONTEXT_AUTHORIZING &&
                   pa_context_get_state(context_.get()) != PA_CONTEXT_SETTING_NAME;
        });
        if (pa_context_get_state(context_.get()) == PA_CONTEXT_READY) return context_.get();
    }
    context_.reset();
    const auto props = mediaRole("production");
    pa_proplist_sets(props.get(), PA_PROP_APPLICATION_NAME, "Диктовка");
    context_.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_.get()), "Диктовка", props.get()));
    if (!context_) return nullptr;
    // Set before connecting, so that no change of state goes by without waking the waiter.
    pa_context_set_state_callback(context_.get(), &PulseLoop::contextStateChanged, this);
    pa_context_set_subscribe_callback(context_.get(), &PulseLoop::contextEvent, this);
    // Without autospawn, libpulse starts no server of its own when none is running. A context that
    // failed stays in context_ until the next call replaces it.
    if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
    const bool settled = waitLocked([this] {
        const auto state = pa_context_get_state(context_.get());
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (!settled || pa_context_get_state(context_.get()) != PA_CONTEXT_READY) return nullptr;
    // Subscriptions belong to a connection, so each new context asks again. Dropping the
    // operation's reference does not cancel it.
    const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER);
    // Not awaited: the events come as they come.
    const PulseOwned<pa_operation> subscribed(pa_context_subscribe(context_.get(), mask, nullptr, nullptr));
    return context_.get();
}

void PulseLoop::contextStateChanged(pa_context*, void* self) { static_cast<PulseLoop*>(self)->signal(); }

// The handler runs on the loop thread, so it must not wait for an answer; contextLocked() gives it
// null.
void PulseLoop::contextEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
    auto* loop = static_cast<PulseLoop*>(self);
    if (loop->onEvent) loop->onEvent(type, index);
}

// Null comes from libpulse when a query could not be started, and counts as a failure.
bool PulseLoop::completeLocked(pa_operation* operation) {
    const PulseOwned<pa_operation> owned(operation);
    if (!owned) return false;
    // A lost connection cancels its operations, and contextStateChanged() wakes this wait, so it
    // ends before the deadline.
    const bool done = waitLocked([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // After a cancel the callback is not called again, so the caller may let its query struct go
    // out of scope.
    if (!done) pa_operation_cancel(operation);
    // Done means answered, even with a refusal; whether there was a result shows in what the
    // callback stored.
    return pa_operation_get_state(operation) == PA_OPERATION_DONE;
}

namespace {

struct SourceQuery {
    PulseLoop* loop;
    std::vector<PulseLoop::SourceInfo> found;
};

// Called once for each source, then once with a nonzero `eol` and no info; a negative `eol`
// reports an error. The strings are copied because `info` lasts only for the call.
void takeSource(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* query = static_cast<SourceQuery*>(data);
    if (!eol && info) {
        query->found.push_back(
            PulseLoop::SourceInfo{info->name ? info->name : "", info->description ? info->description : "", info->index,
                                  info->sample_spec, info->channel_map, info->monitor_of_sink != PA_INVALID_INDEX});
    }
    if (eol) query->loop->signal();
}

struct ServerQuery {
    PulseLoop* loop;
    std::optional<std::string> defaultSource;
};

// The server's info comes in a single call with no end marker, so this one signals at once.
void takeServer(pa_context*, const pa_server_info* info, void* data) {
    auto* query = static_cast<ServerQuery*>(data);
    if (info && info->default_source_name) query->defaultSource = info->default_source_name;
    query->loop->signal();
}

}  // namespace

std::optional<std::string> PulseLoop::defaultSourceLocked() {
    pa_context* context = contextLocked();
    if (!context) return std::nullopt;
    ServerQuery query{this, std::nullopt};
    if (!completeLocked(pa_context_get_server_info(context, &takeServer, &query))) return std::nullopt;
    return query.defaultSource;
}

namespace {

// `start` begins the operation with the query as its callback data. A failed query gives an empty
// list, the same as no sources.
template <class Start>
std::vector<PulseLoop::SourceInfo> collectSources(PulseLoop& loop, pa_context* context, Start start) {
    if (!context) return {};
    SourceQuery query{&loop, {}};
    if (!loop.completeLocked(start(context, &query))) return {};
    return std::move(query.found);
}

std::optional<PulseLoop::SourceInfo> first(std::vector<PulseLoop::SourceInfo> sources) {
    if (sources.empty()) return std::nullopt;
    return std::move(sources.front());
}

}  // namespace

std::optional<PulseLoop::SourceInfo> PulseLoop::sourceLocked(const std::string& name) {
    const auto wanted = name.empty() ? defaultSourceLocked() : std::optional(name);
    if (!wanted) return std::nullopt;
    // Only a default is tested for the placeholder; a name given by the caller goes to the server
    // as it is.
    if (name.empty() && isPlaceholder(*wanted)) {
        auto sources = sourcesLocked();
        const auto input = std::ranges::find_if(sources, [](const SourceInfo& source) { return !source.monitor; });
        if (input == sources.end()) return std::nullopt;
        return std::move(*input);
    }
    // The context is asked for again because the connection may have been lost while waiting for
    // the default's name.
    return first(collectSources(*this, contextLocked(), [&](pa_context* c, SourceQuery* q) {
        return pa_context_get_source_info_by_name(c, wanted->c_str(), &takeSource, q);
    }));
}

std::vector<PulseLoop::SourceInfo> PulseLoop::sourcesLocked() {
    return collectSources(*this, contextLocked(), [](pa_context* c, SourceQuery* q) {
        return pa_context_get_source_info_list(c, &takeSource, q);
    });
}

}  // namespace linuxlayer
