#pragma once
// The window system's part of the AT-SPI focus reader where the compositor names no window to other
// programs (see AtspiWorkspace): the program with the focus is the one the accessibility bus calls active, no window
// stands in for a program without accessibility, and a rectangle stays as its program reported it
// (on Wayland, from its window's corner), since nobody is told where that window lies.
#include "platform/linux/atspi/FocusWindows.h"

namespace linuxlayer {

class ActiveProgramWindows final : public FocusWindows {
public:
    std::optional<std::int64_t> focusedPid() override;
    std::optional<platform::Element> focusedStandIn() override { return std::nullopt; }
    std::optional<platform::Element> activeStandIn(std::int64_t) override { return std::nullopt; }
    platform::Rect toDesktop(const platform::Rect& reported, std::optional<std::int64_t>,
                             const std::optional<platform::Rect>&) override {
        return reported;
    }
};

}  // namespace linuxlayer
