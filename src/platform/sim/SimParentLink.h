#pragma once
// The parent link of the simulated desktop: what a test writes as the parent reaches the helper
// through the loop, cut into lines as the pipe's reader cuts them; what the helper sends is kept.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "LineReader.h"
#include "platform/ParentLink.h"
#include "platform/RunLoop.h"

namespace sim {

class SimParentLink final : public platform::ParentLink {
public:
    explicit SimParentLink(platform::RunLoop& loop);

    // The parent writes `bytes`; each whole line is posted to the loop.
    void write(std::string_view bytes);
    // The parent closes its end: the end of input is posted after the lines before it.
    void closeInput();
    // Every line the helper sent since the last call, line feeds included.
    std::vector<std::string> sentLines();
    bool reading() const { return static_cast<bool>(onLine_); }

    void startReading(std::function<void(std::string line)> onLine, std::function<void()> onEnd) override;
    void stopReading() override;
    void send(std::string line) override;
    void flushBeforeExit() override {}

private:
    platform::RunLoop& loop_;
    LineReader lines_;
    std::function<void(std::string)> onLine_;
    std::function<void()> onEnd_;
    std::mutex sentMutex_;
    std::vector<std::string> sent_;
};

}  // namespace sim
