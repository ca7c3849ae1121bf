#pragma once
// A client of sway's IPC socket ($SWAYSOCK). Its messages are framed as i3's: "i3-ipc", the
// payload's length and the message type, both u32 in the machine's own byte order, then JSON.
// Two connections, as sway's own bar keeps them: one for requests, answered in order, and one
// subscribed to events, which sway pushes at any time and which are read on the main thread's Qt
// loop. When sway goes away the client says so once in the log and answers as absent from then on.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

class QObject;
class QSocketNotifier;

namespace linuxlayer {

namespace swayipc {

// The message types of the requests we send, and the high bit that marks an event.
enum Type : std::uint32_t {
    runCommand = 0,
    getWorkspaces = 1,
    subscribe = 2,
    getOutputs = 3,
    getTree = 4,
    getVersion = 7,
    getConfig = 9
};
constexpr std::uint32_t kEventBit = 0x80000000u;
constexpr std::uint32_t kWorkspaceEvent = kEventBit | 0;
constexpr std::uint32_t kBindingEvent = kEventBit | 5;

struct Message {
    std::uint32_t type = 0;
    std::string payload;
};

std::string frame(std::uint32_t type, std::string_view payload);

// Takes the bytes of a stream as they come and gives back whole messages.
class FrameReader {
public:
    void append(const char* data, std::size_t size);
    // The next whole message, if one has arrived.
    std::optional<Message> next();
    // The stream holds something that is not a frame: nothing after it can be trusted.
    bool broken() const { return broken_; }

private:
    std::string buffer_;
    bool broken_ = false;
};

}  // namespace swayipc

class SwayIpc {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to the socket at `path`; usable() is false when sway does not answer there.
    explicit SwayIpc(const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(2));
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    bool usable() const { return commands_ >= 0; }

    // The parsed reply to one request, or nothing when sway did not answer in time, answered
    // something that is not JSON, or is gone. Blocks the caller meanwhile: sway answers at once.
    std::optional<nlohmann::json> request(std::uint32_t type, std::string_view payload = {});

    // Subscribes the event connection to `events` (sway's names: "binding", "workspace");
    // `handler` then gets each event's type and body on the main thread, whichever subscription
    // asked for it: services that share the connection tell their events apart by type and body.
    // False when sway refused.
    bool subscribe(const std::vector<std::string>& events,
                   std::function<void(std::uint32_t type, const nlohmann::json& body)> handler);

private:
    void readEvents();
    void deliver(const swayipc::Message& message);
    void lose(const char* what);

    std::chrono::milliseconds timeout_;
    int commands_ = -1;
    int events_ = -1;
    std::string path_;
    swayipc::FrameReader eventFrames_;
    std::vector<std::function<void(std::uint32_t, const nlohmann::json&)>> handlers_;
    std::unique_ptr<QObject> context_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace linuxlayer
