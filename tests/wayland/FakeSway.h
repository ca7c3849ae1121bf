#pragma once
// A sway of the tests' own: a unix socket served on a thread, answering requests in i3's framing
// as sway does, recording the commands it runs, and pushing events to the connections that
// subscribed.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QTimer>
#include <nlohmann/json.hpp>

class FakeSway {
public:
    FakeSway();
    ~FakeSway();
    FakeSway(const FakeSway&) = delete;
    FakeSway& operator=(const FakeSway&) = delete;

    const std::string& path() const { return path_; }

    // What get_config answers: the text of the main configuration file.
    void setConfig(std::string text);
    // What a query of `type` (get_tree, get_outputs, get_workspaces) answers from now on.
    void setReply(std::uint32_t type, nlohmann::json reply);
    // Commands starting with `prefix` are refused with `error`, as sway refuses a bad one.
    void refuse(std::string prefix, std::string error);
    // Every command run so far, in order.
    std::vector<std::string> commands();
    // Sends an event to every subscribed connection.
    void sendEvent(std::uint32_t type, const nlohmann::json& body);
    // Raw bytes to the subscribed connections: a broken stream.
    void sendRaw(const std::string& bytes);
    // Sway goes away: every connection and the socket close.
    void vanish();

private:
    void serve();
    void answer(int fd, std::uint32_t type, const std::string& payload);

    std::string dir_;
    std::string path_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::mutex mutex_;
    std::string config_;
    std::map<std::uint32_t, nlohmann::json> replies_;
    std::vector<std::pair<std::string, std::string>> refusals_;
    std::vector<std::string> commands_;
    std::vector<int> subscribed_;
    bool gone_ = false;
    std::thread thread_;
};

// Runs Qt's loop until `done`, which an event from the fake sway makes true; false when it never
// came (the test then fails on that, not on a time).
inline bool runLoopUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    QTimer wake;  // the wait below wakes now and then to look at the deadline
    wake.start(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
