#pragma once
#include <mutex>
#include <thread>

#include "platform/AudioFiles.h"

namespace linuxlayer {

// The helper's audio files. WAVE and the converter are its own, with libsoxr; AAC in MPEG-4 comes
// from the AAC module installed with the helper, which WAVE recordings, the default, never need:
// it is loaded only once a setting asks for m4a, on a thread of its own, or at the latest when
// the first such recording needs it.
class LoadedAudioFiles final : public platform::AudioFiles {
public:
    ~LoadedAudioFiles() override;

    void prepare(platform::AudioFileKind kind) override;
    platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> create(
        const std::string& path, platform::AudioFileKind kind) override;
    std::unique_ptr<platform::AudioConverter> makeConverter(platform::AudioFormat from,
                                                            platform::AudioFormat to) override;

private:
    void loadInBackground();
    // The module, loaded by the first caller; a later one waits for that load to end.
    platform::AudioFiles* files();

    std::once_flag loaded_;
    platform::AudioFiles* files_ = nullptr;
    std::thread loader_;  // joined on the way out: it writes into this object
};

}  // namespace linuxlayer
