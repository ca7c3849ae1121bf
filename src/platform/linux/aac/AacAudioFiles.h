#pragma once
// The helper's audio files with AAC in MPEG-4, all in one: the AAC module's entry, and what
// tests and benchmarks use without the module.
#include "platform/AudioFiles.h"

namespace linuxlayer {

class AacAudioFiles final : public platform::AudioFiles {
public:
    platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> create(
        const std::string& path, platform::AudioFileKind kind) override;
    std::unique_ptr<platform::AudioConverter> makeConverter(platform::AudioFormat from,
                                                            platform::AudioFormat to) override;
};

}  // namespace linuxlayer
