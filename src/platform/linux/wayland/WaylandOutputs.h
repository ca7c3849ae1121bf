#pragma once
// The compositor's outputs and where each lies on the desktop, in logical pixels: from xdg-output
// where the compositor has it, else each output at the origin in its mode's size over its scale.
// Outputs are those announced when the connection was made.
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace linuxlayer {

class WaylandConnection;

class WaylandOutputs {
public:
    struct Output {
        wl_output* handle = nullptr;
        zxdg_output_v1* placement = nullptr;
        std::string name;      // as the compositor names it (wl_output 4, xdg-output 2)
        platform::Rect frame;  // logical
        int modeWidth = 0, modeHeight = 0, scale = 1;
        bool placed = false;  // the frame came from xdg-output
    };

    explicit WaylandOutputs(WaylandConnection& wayland);
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // The output that holds the point, else the first; nullptr without any.
    const Output* holding(platform::Point point) const;
    // In the order the compositor announced them.
    const std::vector<std::unique_ptr<Output>>& all() const { return outputs_; }

private:
    std::vector<std::unique_ptr<Output>> outputs_;
    zxdg_output_manager_v1* manager_ = nullptr;
};

}  // namespace linuxlayer
