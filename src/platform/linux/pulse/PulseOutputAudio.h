#pragma once
#include <functional>
#include <set>

#include <sys/types.h>

#include "platform/OutputAudio.h"
#include "platform/linux/pulse/PulseLoop.h"

namespace linuxlayer {

// Programs playing sound are the sound server's sink inputs that are not corked, named by the
// executable the client reports. The mute switch is the default sink's; an unmute goes to the
// sink that was muted by its name, even if the default moved meanwhile or none is chosen: PipeWire's
// pulse server has no default sink until its session manager picks one (at login, or while the
// manager restarts), and numbers its sinks anew on every start.
class PulseOutputAudio final : public platform::OutputAudio {
public:
    // `playerPids` names the processes that own a music player, which are never reported.
    PulseOutputAudio(PulseLoop& pulse, std::function<std::set<pid_t>()> playerPids);

    std::vector<std::string> playingProcesses() override;
    std::optional<bool> defaultOutputMuted() override;
    bool setDefaultOutputMuted(bool muted) override;
    std::string mutedOutput() override { return mutedSink_; }
    void oweUnmuteTo(const std::string& device) override { mutedSink_ = device; }

private:
    struct Sink {
        std::string name;
        bool muted = false;
    };
    std::optional<Sink> defaultSink();

    PulseLoop& pulse_;
    std::function<std::set<pid_t>()> playerPids_;
    std::string mutedSink_;
};

}  // namespace linuxlayer
