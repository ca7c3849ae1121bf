// The entry of the AAC module. WAVE recordings, the default, never need it, so the helper loads it
// only once a configuration asks for m4a.
#include "platform/linux/aac/AacAudioFiles.h"

extern "C" __attribute__((visibility("default"))) platform::AudioFiles* dictation_aac_audio_files() {
    static linuxlayer::AacAudioFiles files;
    return &files;
}
