/*
 * Declares a factory with no state of its own, so one instance can serve the whole process; what
 * it makes belongs to the caller.
 */
#pragma once
// Audio files and converters made with FFmpeg.
#include "platform/AudioFiles.h"

namespace linuxlayer {

class FfmpegAudioFiles final : public platform::AudioFiles {
public:
    std::variant<std::unique_ptr<platform::AudioFile>, int> create(const std::string& path,
                                                                   platform::AudioFileKind kind) override;
    std::unique_ptr<platform::AudioConverter> makeConverter(platform::AudioFormat from,
                                                            platform::AudioFormat to) override;
};

}  // namespace linuxlayer
