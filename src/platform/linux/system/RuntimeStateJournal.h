#pragma once
#include <string>

#include "platform/StateJournal.h"
#include "platform/linux/system/PrivateFile.h"

namespace linuxlayer {

// The journal as a private file of its own in the per-user temporary directory.
class RuntimeStateJournal final : public platform::StateJournal {
public:
    RuntimeStateJournal();
    std::optional<std::string> read() override { return file_.read(); }
    bool write(const std::string& record) override { return file_.write(record); }
    void clear() override { file_.clear(); }

private:
    PrivateFile file_;
};

}  // namespace linuxlayer
