#pragma once
#include <memory>

#include <QSocketNotifier>

#include "platform/Termination.h"

namespace linuxlayer {

// SIGTERM, SIGINT and SIGHUP as termination requests on the main thread, through a signalfd.
// The signals are blocked in the constructor, which must run before any other thread starts.
class SignalTermination final : public platform::Termination {
public:
    SignalTermination();
    ~SignalTermination() override;
    void onRequest(std::function<void()> handler) override;

private:
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> handler_;
};

}  // namespace linuxlayer
