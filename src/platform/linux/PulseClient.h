#pragma once
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

namespace linuxlayer {

// One connection to the sound server on libpulse's own thread. The connection is made in the
// background and made again after the server went away, so a missing server never blocks the
// main thread. Work handed over runs on the pulse thread, under its lock.
class PulseClient {
public:
    explicit PulseClient(std::string applicationName);
    ~PulseClient();
    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    // Any thread but the pulse thread. Runs `work` with the ready context as soon as there is one,
    // or with nullptr once the server could not be reached.
    void post(std::function<void(pa_context*)> work);

    // A synchronous question from the main thread, bounded in time. `question` runs on the pulse
    // thread with the ready context and calls `answer` once, from any pulse callback. Nothing
    // when there is no server or it does not answer in time.
    template <class T>
    using Answer = std::function<void(std::optional<T>)>;
    template <class T>
    std::optional<T> ask(std::function<void(pa_context*, Answer<T>)> question) {
        auto promise = std::make_shared<std::promise<std::optional<T>>>();
        auto answered = std::make_shared<bool>(false);  // touched on the pulse thread only
        auto result = promise->get_future();
        post([question = std::move(question), promise, answered](pa_context* context) {
            Answer<T> answer = [promise, answered](std::optional<T> value) {
                if (*answered) return;
                *answered = true;
                promise->set_value(std::move(value));
            };
            if (context) question(context, std::move(answer));
            else answer(std::nullopt);
        });
        if (result.wait_for(answerTimeout) != std::future_status::ready) return std::nullopt;
        return result.get();
    }

    static constexpr std::chrono::milliseconds answerTimeout{1500};

private:
    static void onStateChange(pa_context* context, void* self);
    void connectLocked();
    void flushLocked(pa_context* context);

    std::string name_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    std::deque<std::function<void(pa_context*)>> waiting_;  // under the loop lock
};

}  // namespace linuxlayer
