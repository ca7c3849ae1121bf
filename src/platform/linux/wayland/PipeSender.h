#pragma once
// Writes what we serve into the pipes readers hand us, without ever blocking the loop: as much as
// each pipe takes now, the rest when it has room again. A reader that stops reading is dropped once
// it has taken nothing for a while, so that a stalled program cannot keep our memory.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/RunLoop.h"

class QSocketNotifier;

namespace linuxlayer {

class PipeSender {
public:
    explicit PipeSender(platform::RunLoop& loop);
    ~PipeSender();
    PipeSender(const PipeSender&) = delete;
    PipeSender& operator=(const PipeSender&) = delete;

    // Takes `fd` and writes all of `bytes` into it, then closes it; `done` gets true once every
    // byte went in, false when the reader left or stalled; perhaps before send() returns.
    void send(int fd, std::shared_ptr<const std::string> bytes, std::function<void(bool written)> done);

private:
    struct Transfer {
        int fd = -1;
        std::shared_ptr<const std::string> bytes;
        std::size_t written = 0;
        std::function<void(bool)> done;
        std::unique_ptr<QSocketNotifier> notifier;
        platform::TimerId stall = 0;
    };
    using Transfers = std::list<Transfer>;

    void writeMore(Transfers::iterator transfer);
    void watchStall(Transfers::iterator transfer);
    void finish(Transfers::iterator transfer, bool written);

    platform::RunLoop& loop_;
    Transfers transfers_;
};

}  // namespace linuxlayer
