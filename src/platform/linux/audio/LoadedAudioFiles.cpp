#include "platform/linux/audio/LoadedAudioFiles.h"

#include <dlfcn.h>
#include <cerrno>

#include "Log.h"
#include "platform/linux/audio/SoxrConverter.h"
#include "platform/linux/audio/WavFile.h"
#include "platform/linux/system/PrivateLibraryFile.h"

namespace linuxlayer {

namespace {

platform::AudioFiles* loadModule() {
    const auto path = privateLibraryFile("dictation-aac.so");
    if (path.empty()) return nullptr;
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        Diag::log(std::string("модуль AAC не загружен: ") + ::dlerror());
        return nullptr;
    }
    Diag::log("модуль AAC загружен: " + path.string());
    using Entry = platform::AudioFiles* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "dictation_aac_audio_files"));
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
    if (!loader_.joinable()) loader_ = std::thread([this] { files(); });
}

void LoadedAudioFiles::prepare(platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::aacM4a) loadInBackground();
}

platform::Result<std::unique_ptr<platform::AudioFile>, std::error_code> LoadedAudioFiles::create(
    const std::string& path, platform::AudioFileKind kind) {
    if (kind == platform::AudioFileKind::wavPcm16) return WavFile::create(path);
    if (auto* loaded = files()) return loaded->create(path, kind);
    return platform::failure(std::error_code(ELIBACC, std::generic_category()));  // the module this needs is not there
}

std::unique_ptr<platform::AudioConverter> LoadedAudioFiles::makeConverter(platform::AudioFormat from,
                                                                          platform::AudioFormat to) {
    return SoxrConverter::make(from, to);
}

}  // namespace linuxlayer
