#pragma once
#include <functional>
#include <set>

#include <sys/types.h>

#include "platform/OutputAudio.h"
#include "platform/linux/pulse/PulseLoop.h"

namespace linuxlayer {

// Programs playing sound are the sound server's sink inputs that are not corked, named by the
// executable the client reports. The mute switch is the default sink's; an unmute goes to the
// sink that was muted, even if the default moved meanwhile.
class PulseOutputAudio final : public platform::OutputAudio {
public:
    // `playerPids` names the processes that own a music player, which are never reported.
    PulseOutputAudio(PulseLoop& pulse, std::function<std::set<pid_t>()> playerPids);

    std::vector<std::string> playingProcesses() override;
    std::optional<bool> defaultOutputMuted() override;
    bool setDefaultOutputMuted(bool muted) override;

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
