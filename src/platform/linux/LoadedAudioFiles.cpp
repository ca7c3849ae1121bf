/*
 * Writes WAV recordings through WavFile and passes other kinds to an encoder module opened at run
 * time with dlopen. The background loader and create() both reach the module through files(),
 * whose once flag makes a caller arriving mid-load wait for the result. A failed load stays null
 * and is not retried, so create() then answers with an error number. Sample conversion does not
 * involve the module.
 */
#include "platform/linux/LoadedAudioFiles.h"

#include <cerrno>
#include <dlfcn.h>
#include <filesystem>

#include "Log.h"
#include "platform/linux/SoxrConverter.h"
#include "platform/linux/WavFile.h"

namespace linuxlayer {

namespace {

platform::AudioFiles* loadModule() {
    // Only the module installed beside this binary: never one found through a search path.
    std::error_code error;
    // The link resolves to the running binary wherever it was started from: /opt/app/helper leads
    // to /opt/app/dictation-ffmpeg.so.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return nullptr;
    const auto path = self.parent_path() / "dictation-ffmpeg.so";
    // RTLD_NOW makes an unresolved function fail here, not in the middle of a recording.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        Diag::log(std::string("модуль FFmpeg не загружен: ") + ::dlerror());
        return nullptr;
    }
    using Entry = platform::AudioFiles* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "dictation_ffmpeg_audio_files"));
    return entry ? entry() : nullptr;
}

}  // namespace

platform::AudioFiles* LoadedAudioFiles::files() {
    std::call_once(loaded_, [this] { files_ = loadModule(); });
    return files_;
}

LoadedAudioFiles::~LoadedAudioFiles() {
    if (loader_.joinable()) loader_.join();
}

// Main thread only, like every call of the recorder.
void LoadedAudioFiles::loadInBackground() {
    // A finished thread stays joinable until joined, so repeated calls start no second one.
    if (!loader_.joinable()) loader_ = std::thread([this] { files(); });
}

void LoadedAudioFiles::prepare(platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::aacM4a) loadInBackground();
}

std::variant<std::unique_ptr<platform::AudioFile>, int> LoadedAudioFiles::create(const std::string& path,
                                                                                  platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::wavPcm16) return WavFile::create(path);
    if (auto* loaded = files()) return loaded->create(path, kind);
    return ELIBACC;  // the module this needs is not there
}

std::unique_ptr<platform::AudioConverter> LoadedAudioFiles::makeConverter(platform::AudioFormat from,
                                                                          platform::AudioFormat to) {
    return SoxrConverter::make(from, to);
}

}  // namespace linuxlayer
