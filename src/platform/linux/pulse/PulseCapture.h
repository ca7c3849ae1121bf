#pragma once
// Record streams on the sound server's sources, in each source's own rate and channels, as float.
// Tells the recorder when the route under a stream changes: moved, suspended, failed, a new sample
// spec of its source, or a new default input while it records from the default.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/AudioCapture.h"
#include "platform/linux/pulse/PulseLoop.h"

namespace linuxlayer {

// A refusal of the server, by its error code (pa_context_errno; 0 when it never answered).
platform::CaptureRefusal captureRefusal(int error);

class PulseCapture final : public platform::AudioCapture {
public:
    explicit PulseCapture(PulseLoop& loop);
    ~PulseCapture() override;
    PulseCapture(const PulseCapture&) = delete;
    PulseCapture& operator=(const PulseCapture&) = delete;

    std::unique_ptr<platform::CaptureStream> open(const std::string& uid, std::size_t fragmentFrames,
                                                  platform::CaptureCallbacks callbacks) override;
    // A plain Linux desktop has no microphone permission: capture is always allowed.
    void requestAccess(std::function<void(bool)> answer) override { answer(true); }

private:
    class Stream;
    // A ready record stream on `source`, or the server's error code for it; no code when there
    // is no server to ask.
    platform::Result<PulseOwned<pa_stream>, std::optional<int>> connectLocked(const PulseLoop::SourceInfo& source,
                                                                              std::size_t fragmentFrames);
    void serverEvent(pa_subscription_event_type_t type, std::uint32_t index);

    PulseLoop& loop_;
    std::uint64_t nextStream_ = 1;
    using Registry = std::map<std::uint64_t, Stream*>;
    std::shared_ptr<Registry> registry_ = std::make_shared<Registry>();  // open streams, under the loop lock
};

}  // namespace linuxlayer
