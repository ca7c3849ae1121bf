#pragma once
// The sound output: which programs play sound now, and the default output device's mute switch.
#include <optional>
#include <string>
#include <vector>

namespace platform {

class OutputAudio {
public:
    virtual ~OutputAudio() = default;
    // Executable names (last path component) of the processes whose sound is playing now, in the
    // sound server's order. Leaves out this process and every process that owns a music player.
    virtual std::vector<std::string> playingProcesses() = 0;
    // Nothing when there is no default output device or it has no mute switch.
    virtual std::optional<bool> defaultOutputMuted() = 0;
    // True when the switch was written. An unmute goes to the device that was muted, wherever the
    // default is now.
    virtual bool setDefaultOutputMuted(bool muted) = 0;
    // The name of the device whose unmute is owed, empty when none is: a name the server keeps for
    // that device across restarts of this process, where its number may change.
    virtual std::string mutedOutput() = 0;
    // Takes over the unmute an earlier run owed to the device of that name (its mutedOutput()).
    virtual void oweUnmuteTo(const std::string& device) = 0;
};

}  // namespace platform
