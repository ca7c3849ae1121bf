/*
 * Binds each wl_output the connection lists, with its xdg-output where there is a manager, and
 * waits one roundtrip for their events to fill the Output records. The listeners hold raw pointers
 * to these records, so each has its own heap allocation, which stays put when the vector grows.
 * Later events, handled whenever the connection dispatches, go on updating the frames that
 * holding() searches.
 */
#include "platform/linux/wayland/WaylandOutputs.h"

#include <chrono>

#include <wayland-client.h>
#include "xdg-output-unstable-v1-client.h"

#include "platform/linux/wayland/WaylandConnection.h"

namespace linuxlayer {

namespace {

constexpr auto kAnswerTimeout = std::chrono::seconds(2);

// Runs after both mode and scale events, as either may come last: 3840x2160 at scale 2 gives
// 1920x1080. Once xdg-output has placed the output, its frame is left alone.
void resize(WaylandOutputs::Output& output) {
    if (output.placed || output.scale <= 0) return;
    output.frame = {0, 0, double(output.modeWidth) / output.scale, double(output.modeHeight) / output.scale};
}

const wl_output_listener outputListener = {
    [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
    [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
        // An output may announce several modes; only the current one gives its size.
        if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
        auto& output = *static_cast<WaylandOutputs::Output*>(data);
        output.modeWidth = width;
        output.modeHeight = height;
        resize(output);
    },
    [](void*, wl_output*) {},
    [](void* data, wl_output*, int32_t factor) {
        auto& output = *static_cast<WaylandOutputs::Output*>(data);
        output.scale = factor;
        resize(output);
    },
    [](void* data, wl_output*, const char* name) { static_cast<WaylandOutputs::Output*>(data)->name = name; },
    [](void*, wl_output*, const char*) {},
};

const zxdg_output_v1_listener placementListener = {
    [](void* data, zxdg_output_v1*, int32_t x, int32_t y) {
        auto& output = *static_cast<WaylandOutputs::Output*>(data);
        // Position and size come as separate events, so either one stops resize() from overwriting
        // the frame.
        output.placed = true;
        output.frame.x = x;
        output.frame.y = y;
    },
    [](void* data, zxdg_output_v1*, int32_t width, int32_t height) {
        auto& output = *static_cast<WaylandOutputs::Output*>(data);
        output.placed = true;
        output.frame.width = width;
        output.frame.height = height;
    },
    [](void*, zxdg_output_v1*) {},
    [](void* data, zxdg_output_v1*, const char* name) { static_cast<WaylandOutputs::Output*>(data)->name = name; },
    [](void*, zxdg_output_v1*, const char*) {},
};

}  // namespace

WaylandOutputs::WaylandOutputs(WaylandConnection& wayland) {
    manager_ = static_cast<zxdg_output_manager_v1*>(wayland.bind(zxdg_output_manager_v1_interface, 2));
    // Binding only queues a request and dispatches nothing, so the list can't change during the
    // loop.
    for (const auto& global : wayland.globals()) {
        if (global.interface != wl_output_interface.name) continue;
        auto output = std::make_unique<Output>();
        // Version 4 is the highest whose events outputListener has entries for.
        output->handle = static_cast<wl_output*>(wayland.bind(global, wl_output_interface, 4));
        if (!output->handle) continue;
        wl_output_add_listener(output->handle, &outputListener, output.get());
        if (manager_) {
            output->placement = zxdg_output_manager_v1_get_xdg_output(manager_, output->handle);
            zxdg_output_v1_add_listener(output->placement, &placementListener, output.get());
        }
        outputs_.push_back(std::move(output));
    }
    // If the time runs out, outputs keep what has arrived so far, at worst an empty frame.
    wayland.roundtrip(platform::Clock::now() + kAnswerTimeout);
}

// The connection must still exist here, since these proxies belong to its display.
WaylandOutputs::~WaylandOutputs() {
    for (auto& output : outputs_) {
        if (output->placement) zxdg_output_v1_destroy(output->placement);
        wl_output_destroy(output->handle);
    }
    if (manager_) zxdg_output_manager_v1_destroy(manager_);
}

const WaylandOutputs::Output* WaylandOutputs::holding(platform::Point point) const {
    for (const auto& output : outputs_)
        if (output->frame.contains(point)) return output.get();
    // Reached for a point outside every frame, such as a gap between outputs.
    return outputs_.empty() ? nullptr : outputs_.front().get();
}

}  // namespace linuxlayer
