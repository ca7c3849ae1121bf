#pragma once
#include <mutex>
#include <thread>

#include "platform/AudioFiles.h"

namespace linuxlayer {

// The audio files of the FFmpeg module that comes with the helper's binary, loaded on a thread of
// its own once the helper is up, or at the latest when the first recording needs them.
class LoadedAudioFiles final : public platform::AudioFiles {
public:
    ~LoadedAudioFiles() override;
    void loadInBackground();

    std::variant<std::unique_ptr<platform::AudioFile>, int> create(const std::string& path,
                                                                   platform::AudioFileKind kind) override;
    std::unique_ptr<platform::AudioConverter> makeConverter(platform::AudioFormat from,
                                                            platform::AudioFormat to) override;

private:
    platform::AudioFiles* files();

    std::once_flag loaded_;
    platform::AudioFiles* files_ = nullptr;
    std::thread loader_;  // joined on the way out: it writes into this object
};

}  // namespace linuxlayer
