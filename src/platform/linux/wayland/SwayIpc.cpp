#include "platform/linux/wayland/SwayIpc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <QObject>
#include <QSocketNotifier>

#include "Log.h"

namespace linuxlayer {

namespace swayipc {

namespace {

constexpr std::string_view kMagic = "i3-ipc";
constexpr std::size_t kHeaderSize = kMagic.size() + 2 * sizeof(std::uint32_t);
// Sway's own replies stay far below this; a larger length means the stream is out of step.
constexpr std::uint32_t kLargestPayload = 64u << 20;

}  // namespace

std::string frame(std::uint32_t type, std::string_view payload) {
    const auto length = static_cast<std::uint32_t>(payload.size());
    std::string bytes(kMagic);
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

void FrameReader::append(const char* data, std::size_t size) { buffer_.append(data, size); }

std::optional<Message> FrameReader::next() {
    if (broken_ || buffer_.size() < kHeaderSize) return std::nullopt;
    if (std::string_view(buffer_).substr(0, kMagic.size()) != kMagic) {
        broken_ = true;
        return std::nullopt;
    }
    std::uint32_t length = 0;
    Message message;
    std::memcpy(&length, buffer_.data() + kMagic.size(), sizeof length);
    std::memcpy(&message.type, buffer_.data() + kMagic.size() + sizeof length, sizeof message.type);
    if (length > kLargestPayload) {
        broken_ = true;
        return std::nullopt;
    }
    if (buffer_.size() < kHeaderSize + length) return std::nullopt;
    message.payload = buffer_.substr(kHeaderSize, length);
    buffer_.erase(0, kHeaderSize + length);
    return message;
}

}  // namespace swayipc

namespace {

int connectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // A local socket connects at once or not at all, even when non-blocking.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for `events` on `fd` until the deadline; false on time out or a hang-up without them.
bool waitFor(int fd, short events, SwayIpc::Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SwayIpc::Clock::now());
        if (left.count() < 0) return false;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        return (entry.revents & (events | POLLHUP | POLLERR)) != 0;
    }
}

bool sendAll(int fd, const std::string& bytes, SwayIpc::Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a sway that has gone must not end us with SIGPIPE.
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads what has arrived into `frames`; false once the peer has closed or the socket failed.
bool receive(int fd, swayipc::FrameReader& frames) {
    char chunk[16384];
    while (true) {
        const auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            frames.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && errno == EAGAIN;
    }
}

// The reply to a request of `type` on `fd`, read until the deadline; the events read before it
// are kept in `events`.
std::optional<swayipc::Message> reply(int fd, swayipc::FrameReader& frames, std::uint32_t type,
                                      SwayIpc::Clock::time_point deadline, std::vector<swayipc::Message>& events) {
    while (true) {
        while (auto message = frames.next()) {
            if (message->type == type) return message;
            if (message->type & swayipc::kEventBit) events.push_back(std::move(*message));
        }
        if (frames.broken() || !waitFor(fd, POLLIN, deadline) || !receive(fd, frames)) {
            // A last look: the peer may have closed right after its reply.
            if (auto message = frames.next(); message && message->type == type) return message;
            return std::nullopt;
        }
    }
}

std::optional<nlohmann::json> parsed(const std::optional<swayipc::Message>& message) {
    if (!message) return std::nullopt;
    auto json = nlohmann::json::parse(message->payload, nullptr, false);
    if (json.is_discarded()) return std::nullopt;
    return json;
}

}  // namespace

SwayIpc::SwayIpc(const std::string& path, std::chrono::milliseconds timeout)
    : timeout_(timeout), path_(path), context_(std::make_unique<QObject>()) {
    commands_ = connectTo(path);
    if (commands_ < 0) return;
    events_ = connectTo(path);
    if (events_ < 0) lose("второе соединение не открылось");
}

SwayIpc::~SwayIpc() {
    notifier_.reset();
    if (commands_ >= 0) ::close(commands_);
    if (events_ >= 0) ::close(events_);
}

std::optional<nlohmann::json> SwayIpc::request(std::uint32_t type, std::string_view payload) {
    if (!usable()) return std::nullopt;
    const auto deadline = Clock::now() + timeout_;
    // Replies come in the order of the requests; after a lost one the next reply cannot be told
    // from it, so the connection goes.
    swayipc::FrameReader frames;
    if (!sendAll(commands_, swayipc::frame(type, payload), deadline)) {
        lose("запрос не отправлен");
        return std::nullopt;
    }
    std::vector<swayipc::Message> none;  // this connection subscribes to nothing
    auto answer = reply(commands_, frames, type, deadline, none);
    if (!answer) {
        lose("нет ответа");
        return std::nullopt;
    }
    return parsed(answer);
}

bool SwayIpc::subscribe(const std::vector<std::string>& events,
                        std::function<void(std::uint32_t, const nlohmann::json&)> handler) {
    if (events_ < 0) return false;
    const auto deadline = Clock::now() + timeout_;
    std::vector<swayipc::Message> earlier;  // for the subscriptions before this one
    const auto answer = sendAll(events_, swayipc::frame(swayipc::subscribe, nlohmann::json(events).dump()), deadline)
                            ? parsed(reply(events_, eventFrames_, swayipc::subscribe, deadline, earlier))
                            : std::nullopt;
    for (const auto& message : earlier) deliver(message);
    if (!answer) {
        lose("подписка без ответа");
        return false;
    }
    if (!answer->value("success", false)) return false;
    handlers_.push_back(std::move(handler));
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(events_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, context_.get(), [this] { readEvents(); });
    }
    return true;
}

void SwayIpc::readEvents() {
    const bool open = receive(events_, eventFrames_);
    while (events_ >= 0) {
        const auto message = eventFrames_.next();
        if (!message) break;
        deliver(*message);
    }
    if (events_ < 0) return;
    if (!open) {
        lose("сокет закрыт");
    } else if (eventFrames_.broken()) {
        lose("поток событий испорчен");
    }
}

void SwayIpc::deliver(const swayipc::Message& message) {
    if (!(message.type & swayipc::kEventBit)) return;
    const auto body = nlohmann::json::parse(message.payload, nullptr, false);
    if (body.is_discarded()) return;
    // By index: a handler may subscribe another.
    for (std::size_t i = 0; i < handlers_.size() && events_ >= 0; ++i) handlers_[i](message.type, body);
}

// Sway gone (or out of step) is for good: its next run listens on a socket of another name. Both
// connections close, so the loop is not woken again by a socket that stays readable at its end.
void SwayIpc::lose(const char* what) {
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();  // this may run inside its own signal
    }
    for (int* fd : {&commands_, &events_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    Diag::log(std::string("sway IPC: ") + what + " — связь с sway закрыта (" + path_ + ")");
}

}  // namespace linuxlayer
