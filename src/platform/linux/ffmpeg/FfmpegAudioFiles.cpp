/*
 * Picks the file writer by kind, while every converter comes from SoxrConverter, whatever the
 * formats.
 */
#include "platform/linux/ffmpeg/FfmpegAudioFiles.h"

#include "platform/linux/audio/SoxrConverter.h"
#include "platform/linux/audio/WavFile.h"
#include "platform/linux/ffmpeg/FfmpegAudioFile.h"

namespace linuxlayer {

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> FfmpegAudioFiles::create(
    const std::string& path, platform::AudioFileKind kind) {
    // Only wavPcm16 is tested: a kind added to the enum later would be written as AAC.
    if (kind == platform::AudioFileKind::wavPcm16) return WavFile::create(path);
    return FfmpegAudioFile::create(path);
}

std::unique_ptr<platform::AudioConverter> FfmpegAudioFiles::makeConverter(platform::AudioFormat from,
                                                                          platform::AudioFormat to) {
    return SoxrConverter::make(from, to);
}

}  // namespace linuxlayer
