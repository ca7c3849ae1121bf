#pragma once
#include <string>

#include "platform/StateJournal.h"

namespace linuxlayer {

// The journal as a file of its own, mode 0600, in the per-user temporary directory; replaced
// atomically so that a crash mid-write leaves the old record or the new one, never a torn one.
class RuntimeStateJournal final : public platform::StateJournal {
public:
    RuntimeStateJournal();
    std::optional<std::string> read() override;
    bool write(const std::string& record) override;
    void clear() override;

private:
    std::string path_;
};

}  // namespace linuxlayer
