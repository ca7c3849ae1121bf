#include "platform/linux/ffmpeg/FfmpegAudioFiles.h"

#include "platform/linux/ffmpeg/FfmpegAudioFile.h"
#include "platform/linux/ffmpeg/SwrConverter.h"

namespace linuxlayer {

std::variant<std::unique_ptr<platform::AudioFile>, int> FfmpegAudioFiles::create(const std::string& path,
                                                                                 platform::AudioFileKind kind) {
    return FfmpegAudioFile::create(path, kind);
}

std::unique_ptr<platform::AudioConverter> FfmpegAudioFiles::makeConverter(platform::AudioFormat from,
                                                                          platform::AudioFormat to) {
    return SwrConverter::make(from, to);
}

}  // namespace linuxlayer
