// The recorder on the real audio layer (PulseAudio, libsoxr, AAC), with a real-time loop of its own.
// Commands on standard input, one a line; answers and events on standard output as JSON lines:
//   devices | exists UID | start PATH wav16|m4a [UID] | stop | recording | access | limit BYTES
// Events: {"event":"level","value":..} and {"event":"failure","text":..}; the recorder's log
// lines go to standard error.
#include <csignal>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "AudioInputDevice.h"
#include "AudioRecorder.h"
#include "FdWrite.h"
#include "platform/linux/aac/AacAudioFiles.h"
#include "platform/linux/pulse/PulseAudioDevices.h"
#include "platform/linux/pulse/PulseCapture.h"
#include "platform/linux/pulse/PulseLoop.h"
#include "platform/sim/SimRunLoop.h"

namespace {

using Json = nlohmann::json;

void emit(const Json& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    writeAll(1, line.dump() + "\n");
}

class Probe {
public:
    Probe() {
        recorder_.onLevel = [](float level) { emit({{"event", "level"}, {"value", level}}); };
        recorder_.onFailure = [](const std::string& text) { emit({{"event", "failure"}, {"text", text}}); };
    }

    void handle(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "devices") {
            Json list = Json::array();
            for (const auto& device : AudioInputDevice::all(devices_))
                list.push_back({{"uid", device.uid}, {"name", device.name}});
            answer(list);
        } else if (command == "exists") {
            std::string uid;
            words >> uid;
            answer(AudioInputDevice::deviceID(devices_, uid).has_value());
        } else if (command == "start") {
            std::string path, format, uid;
            words >> path >> format >> uid;
            const auto error =
                recorder_.start(path, format == "m4a" ? AudioFormatChoice::m4a : AudioFormatChoice::wav16, uid);
            answer(error ? Json{{"error", error->description()}} : Json{{"started", true}});
        } else if (command == "stop") {
            const auto result = recorder_.stop();
            answer(result
                       ? Json{{"path", result->path}, {"duration", result->duration}, {"hadSignal", result->hadSignal}}
                       : Json(nullptr));
        } else if (command == "recording") {
            answer(recorder_.isRecording());
        } else if (command == "access") {
            recorder_.requestMicAccess([](bool allowed) { answer(allowed); });
        } else if (command == "limit") {
            // Writes past this size fail with EFBIG, as on a full disk, without privileges.
            rlim_t bytes = 0;
            words >> bytes;
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{bytes, RLIM_INFINITY};
            answer(::setrlimit(RLIMIT_FSIZE, &limit) == 0);
        } else {
            answer({{"unknown", command}});
        }
    }

    sim::SimRunLoop loop{sim::SimRunLoop::Time::realTime};

private:
    static void answer(const Json& value) { emit({{"answer", value}}); }

    linuxlayer::PulseLoop pulse_;
    linuxlayer::PulseAudioDevices devices_{pulse_};
    linuxlayer::PulseCapture capture_{pulse_};
    linuxlayer::AacAudioFiles files_;
    AudioRecorder recorder_{loop, devices_, capture_, files_};
};

}  // namespace

int main() {
    Probe probe;
    std::thread reader([&probe] {
        for (std::string line; std::getline(std::cin, line);) {
            probe.loop.post([&probe, line] { probe.handle(line); });
        }
        probe.loop.post([&probe] { probe.loop.stop(); });
    });
    probe.loop.run();
    reader.join();
    return 0;
}
