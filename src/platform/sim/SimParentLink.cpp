/*
 * Passes input to the reading side through the loop and collects what is sent back under a mutex.
 * Lines and the end of input are posted, so handlers run from the loop, not inside write or
 * closeInput.
 */
#include "platform/sim/SimParentLink.h"

#include <utility>

namespace sim {

SimParentLink::SimParentLink(platform::RunLoop& loop)
    : loop_(loop), lines_([this](std::string line) {
          loop_.post([this, line = std::move(line)]() mutable {
              // The handler is looked up when the posted work runs, so lines still queued at
              // stopReading are dropped.
              if (onLine_) onLine_(std::move(line));
          });
      }) {}

void SimParentLink::write(std::string_view bytes) { lines_.feed(bytes); }

void SimParentLink::closeInput() {
    loop_.post([this] {
        if (onEnd_) onEnd_();
    });
}

std::vector<std::string> SimParentLink::sentLines() {
    std::lock_guard lock(sentMutex_);
    return std::exchange(sent_, {});
}

void SimParentLink::startReading(std::function<void(std::string line)> onLine, std::function<void()> onEnd) {
    onLine_ = std::move(onLine);
    onEnd_ = std::move(onEnd);
}

void SimParentLink::stopReading() {
    onLine_ = nullptr;
    onEnd_ = nullptr;
}

void SimParentLink::send(std::string line) {
    std::lock_guard lock(sentMutex_);
    sent_.push_back(std::move(line));
}

}  // namespace sim
