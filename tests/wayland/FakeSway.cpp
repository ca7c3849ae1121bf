/*
 * Serves a unix socket on a background thread that polls the listener, its connections and a wake
 * pipe, cuts what arrives into frames and answers each one. Tests prepare replies and read the
 * recorded commands from their own thread, with mutex_ guarding what both sides touch. Events skip
 * the serving thread: the caller writes them straight to the subscribed connections. vanish()
 * wakes the thread through the pipe and waits for it to close the sockets.
 */
#include "FakeSway.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/wayland/SwayIpc.h"

namespace swayipc = linuxlayer::swayipc;

namespace {

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
// error instead of a SIGPIPE that would kill the test, and the rest is then dropped.
void sendAll(int fd, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

FakeSway::FakeSway() {
    // A writable array, because mkdtemp replaces the X's in place. Each instance gets a directory
    // of its own.
    char dir[] = "/tmp/fake-sway-XXXXXX";
    dir_ = ::mkdtemp(dir);
    path_ = dir_ + "/sway-ipc.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::pipe(wake_) != 0) {
        std::abort();
    }
    // Started last, once the descriptors it polls exist. A client may connect even before it runs,
    // as the socket is already listening.
    thread_ = std::thread([this] { serve(); });
}

FakeSway::~FakeSway() {
    vanish();
    std::filesystem::remove_all(dir_);
}

void FakeSway::setConfig(std::string text) {
    const std::lock_guard lock(mutex_);
    config_ = std::move(text);
}

// Has no effect for run_command, get_config and subscribe, which answer() handles before it looks
// here.
void FakeSway::setReply(std::uint32_t type, nlohmann::json reply) {
    const std::lock_guard lock(mutex_);
    replies_[type] = std::move(reply);
}

void FakeSway::refuse(std::string prefix, std::string error) {
    const std::lock_guard lock(mutex_);
    refusals_.emplace_back(std::move(prefix), std::move(error));
}

std::vector<std::string> FakeSway::commands() {
    const std::lock_guard lock(mutex_);
    return commands_;
}

void FakeSway::sendEvent(std::uint32_t type, const nlohmann::json& body) { sendRaw(swayipc::frame(type, body.dump())); }

void FakeSway::sendRaw(const std::string& bytes) {
    // Held while sending, so the serving thread cannot close a descriptor in the middle of it.
    const std::lock_guard lock(mutex_);
    for (const int fd : subscribed_) sendAll(fd, bytes);
}

void FakeSway::vanish() {
    {
        // Released before the join: serve() takes the same mutex on its way out and would
        // otherwise wait forever.
        const std::lock_guard lock(mutex_);
        if (gone_) return;
        gone_ = true;
    }
    (void)::write(wake_[1], "x", 1);
    thread_.join();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void FakeSway::answer(int fd, std::uint32_t type, const std::string& payload) {
    nlohmann::json reply;
    {
        const std::lock_guard lock(mutex_);
        if (type == swayipc::runCommand) {
            commands_.push_back(payload);
            reply = nlohmann::json::array({{{"success", true}}});
            // Goes through all refusals, so the last matching one wins. A refused command has been
            // recorded all the same.
            for (const auto& [prefix, error] : refusals_) {
                if (payload.rfind(prefix, 0) == 0) {
                    reply = nlohmann::json::array({{{"success", false}, {"parse_error", false}, {"error", error}}});
                }
            }
        } else if (type == swayipc::getConfig) {
            reply = {{"config", config_}};
        } else if (type == swayipc::subscribe) {
            // Listed before the reply goes out, so an event sent after the client has seen the
            // reply reaches it. The event types asked for are not looked at.
            subscribed_.push_back(fd);
            reply = {{"success", true}};
        } else if (const auto set = replies_.find(type); set != replies_.end()) {
            reply = set->second;
        } else {
            // Any other request without a prepared reply gets this version answer, a tree query
            // too.
            reply = {{"human_readable", "1.7"}, {"major", 1}, {"minor", 7}};
        }
    }
    sendAll(fd, swayipc::frame(type, reply.dump()));
}

void FakeSway::serve() {
    // One reader per connection keeps an incomplete frame until its remaining bytes arrive.
    std::map<int, swayipc::FrameReader> readers;
    while (true) {
        // Rebuilt on each pass as connections come and go. The pipe and the listener keep slots 0
        // and 1, so connections start at 2.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [fd, reader] : readers) fds.push_back({fd, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) readers[fd];
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            char chunk[4096];
            const auto n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
            auto& reader = readers[fds[i].fd];
            if (n <= 0) {
                // Unlisting and closing happen under one lock, as the system may give the same
                // number to a later connection.
                const std::lock_guard lock(mutex_);
                std::erase(subscribed_, fds[i].fd);
                ::close(fds[i].fd);
                readers.erase(fds[i].fd);
                continue;
            }
            reader.append(chunk, static_cast<std::size_t>(n));
            while (auto message = reader.next()) answer(fds[i].fd, message->type, message->payload);
        }
    }
    const std::lock_guard lock(mutex_);
    subscribed_.clear();
    for (const auto& [fd, reader] : readers) ::close(fd);
    ::close(listener_);
    ::unlink(path_.c_str());
}
