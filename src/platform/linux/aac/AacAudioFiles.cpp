/*
 * Chooses the file format and hands out converters, keeping no state: wavPcm16 gives a WAV file,
 * and every other kind becomes AAC in MPEG-4, so a kind added later would land there too.
 */
#include "platform/linux/aac/AacAudioFiles.h"

#include "platform/linux/aac/AacM4aFile.h"
#include "platform/linux/audio/SoxrConverter.h"
#include "platform/linux/audio/WavFile.h"

namespace linuxlayer {

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> AacAudioFiles::create(
    const std::string& path, platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::wavPcm16) return WavFile::create(path);
    return AacM4aFile::create(path);
}

std::unique_ptr<platform::AudioConverter> AacAudioFiles::makeConverter(platform::AudioFormat from,
                                                                       platform::AudioFormat to) {
    return SoxrConverter::make(from, to);
}

}  // namespace linuxlayer
