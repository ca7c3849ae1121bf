// The entry of the FFmpeg module. FFmpeg brings a hundred-odd libraries with it; loading them costs
// more than the rest of the helper's start, so the helper loads this module only after it is up.
#include "platform/linux/ffmpeg/FfmpegAudioFiles.h"

extern "C" __attribute__((visibility("default"))) platform::AudioFiles* dictation_ffmpeg_audio_files() {
    static linuxlayer::FfmpegAudioFiles files;
    return &files;
}
