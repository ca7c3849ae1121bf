#pragma once
// Services this desktop cannot offer (yet): present, answering as absent.
#include "platform/StatusItem.h"

namespace linuxlayer {

class NoStatusItem final : public platform::StatusItem {
public:
    void install() override {}
    void setIcon(platform::StatusIcon, const std::string&) override {}
    void setTooltip(const std::string&) override {}
    void setMenu(std::vector<platform::StatusMenuItem>) override {}
};

}  // namespace linuxlayer
